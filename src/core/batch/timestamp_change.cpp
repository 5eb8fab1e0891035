/*
 * Turns a picked local date and time into epoch seconds and nanoseconds and sets that as the
 * last-write time of each selected file. changeTimestamps asks first, walks every list entry with
 * one progress step each, and records a file for undo only when its old times were read and its
 * new time was set.
 */
#include "core/batch/timestamp_change.h"

#include "core/app/confirm.h"
#include "core/app/ui_ports.h"
#include "core/batch/batch_ports.h"
#include "core/browse/file_list_port.h"
#include "core/platform/file_identity.h"
#include "core/undo/batch_recorder.h"

namespace harpoly {

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Counts years from March so the leap day ends a year; e.g. 1970-01-01 gives y 1969, era 4,
    // yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

UtcMoment toUtc(const LocalMoment& local, int offsetHours) {
    UtcMoment utc;
    // E.g. 1970-01-02 00:00:00 with offset 9 gives 86400 + 9*3600 = 118800 seconds.
    utc.seconds = daysFromCivil(local.year, local.month, local.day) * 86400 +
                  std::int64_t{local.hour} * 3600 + local.minute * 60 + local.second +
                  std::int64_t{offsetHours} * 3600;
    utc.nanoseconds = static_cast<long>(local.millisecond) * 1000000L;
    return utc;
}

bool changeTimestamps(const TimestampPorts& ports, const std::string& folder,
                      const std::string& caption, int kindItem, const UtcMoment& moment) {
    // Returns before asking, so no undo batch opens and no file is touched.
    if (kindItem == kCreationTimeItem) {
        ports.prompter.notice("この環境では作成日時を変更できません。", caption);
        return false;
    }
    FileListPort& list = ports.list;
    if (!confirmAction(ports.prompter, list, "選択ファイルの更新日時を変更しますか?", caption,
                       true)) {
        return false;
    }
    BatchRecorder record(ports.history, caption, BatchRecorder::Flush::First);
    ports.busy.begin(list.count());
    for (int i = 0; i < list.count(); ++i) {
        if (list.isSelected(i)) {
            // A file that cannot be opened for writing keeps its times; the
            // walk goes on without a message.
            const std::string path = pathInFolder(folder, list.name(i));
            // Read before the change, so the undo entry holds the file's former times; a file
            // whose times cannot be read is still retimed but left out of the undo.
            const auto before = timesOf(path);
            if (ports.setWriteTime(path, moment.seconds, moment.nanoseconds) && before) {
                record.retimed(path, *before);
            }
        }
        ports.busy.step();
    }
    record.finish();
    ports.busy.end();
    if (ports.previewCurrent) {
        ports.previewCurrent();
    }
    return true;
}

} // namespace harpoly
