#include "ui/common/message_box_prompter.h"

#include <QMessageBox>

namespace harpoly::ui {

bool MessageBoxPrompter::ask(const std::string& question, const std::string& caption,
                             const std::string& detail) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(question), QMessageBox::Ok | QMessageBox::Cancel,
                    parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    if (!detail.empty()) {
        box.setDetailedText(QString::fromStdString(detail));
    }
    return box.exec() == QMessageBox::Ok;
}

namespace {

void showMessage(QMessageBox::Icon icon, const std::string& text, const std::string& caption,
                 QWidget* parent) {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void MessageBoxPrompter::notice(const std::string& text, const std::string& caption) {
    showMessage(QMessageBox::Information, text, caption, parent_);
}

void MessageBoxPrompter::failure(const std::string& text, const std::string& caption) {
    showMessage(QMessageBox::Critical, text, caption, parent_);
}

} // namespace harpoly::ui
