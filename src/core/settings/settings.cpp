/*
 * Loads and saves the program's settings in an INI-style file through IniFile. loadSettings starts
 * from caller-supplied defaults and overrides each key the file holds. saveSettings reads the file
 * again, writes only the keys the program owns and writes the whole file back, so other keys and
 * sections keep their values. settingsFileMissing and seedSettingsFile are meant to run before the
 * first load, and create the file from a prepared copy or from the built-in seed lines. Load and
 * save both check isUsersRegularFile: a non-regular file or another user's file reads as empty,
 * and save refuses to write over it.
 */
#include "core/settings/settings.h"

#include "core/errors.h"
#include "core/platform/whole_file.h"
#include "core/settings/comma_text.h"
#include "core/settings/ini_file.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace harpoly {

namespace {

// Section names: [Set] holds the window placement, check boxes and folders, [Ext] the extension
// lists and [ShortCut] the keys.
constexpr const char* kSet = "Set";
constexpr const char* kExt = "Ext";
constexpr const char* kShortCut = "ShortCut";

// Reads the key as an integer, using the fallback when the key is missing or unreadable, and
// converts the result through shortcutFromInteger.
ShortcutCode readShortcut(const IniFile& ini, const char* key, ShortcutCode fallback) {
    return shortcutFromInteger(ini.readInteger(kShortCut, key, fallback));
}

// Whether `value` comes back unchanged from a settings line.
bool survivesALine(const std::string& value) {
    // A CR or LF inside the value would split it across lines of the file.
    if (value.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    // Bytes up to 0x20 cover space, tab and the control characters. For example, "/tmp " and "
    // /tmp" fail, while "/tmp" and "" pass.
    const auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    return value.empty() || (!blankOrControl(value.front()) && !blankOrControl(value.back()));
}

// The settings file is a regular file (a link to one counts) of this user.
// Another user's file is never taken over: the save would make it ours.
bool isUsersRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file of ours passes. The owner is compared with
    // the effective user id.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Puts CR LF after every seed line, including the last one.
std::string seedText() {
    std::string text;
    for (const char* line : kSeedSettingsLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The prepared file's bytes; nothing when it is missing, no regular file or
// cannot be read.
std::optional<std::string> preparedText(const std::string& preparedPath) {
    // An empty path means there is no prepared file, as when the settings live in the program
    // folder.
    if (preparedPath.empty()) {
        return std::nullopt;
    }
    // A missing file yields no value, and any Error thrown for an unreadable file also falls back
    // to the seed.
    try {
        return readWholeFile(preparedPath);
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

// lstat does not follow links, so a dangling link counts as present. errno is read only after
// lstat has failed, and other errors such as EACCES also count as present.
bool settingsFileMissing(const std::string& path) {
    struct stat st {};
    // A path below a plain file (ENOTDIR) has no file either: its seed fails
    // and is reported.
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void seedSettingsFile(const std::string& path, const std::string& preparedPath) {
    // value_or builds the seed text even when the prepared text is used; writeWholeFile replaces
    // whatever it writes to.
    writeWholeFile(path, preparedText(preparedPath).value_or(seedText()));
}

Settings loadSettings(const std::string& path, const Settings& defaults) {
    // A save that a crash broke off leaves its temporary behind; the next
    // start takes it away.
    removeStaleTemporaries(path);
    // A path that is not this user's regular file gives an empty IniFile, so every field keeps its
    // default.
    const IniFile ini(isUsersRegularFile(path) ? readWholeFile(path).value_or(std::string{})
                                               : std::string{});
    Settings s = defaults;
    s.maximised = ini.readBool(kSet, "Max", defaults.maximised);
    // While maximised, the file's H and W describe the unmaximised window, so they are not read; T
    // and L are still read.
    if (!s.maximised) {
        s.height = ini.readInteger(kSet, "H", defaults.height);
        s.width = ini.readInteger(kSet, "W", defaults.width);
    }
    s.top = ini.readInteger(kSet, "T", defaults.top);
    s.left = ini.readInteger(kSet, "L", defaults.left);
    s.previewOff = ini.readBool(kSet, "Preview", defaults.previewOff);
    s.autoPlay = ini.readBool(kSet, "AutoPlay", defaults.autoPlay);
    s.listWidth = ini.readInteger(kSet, "FL_W", defaults.listWidth);
    s.outputFolder = ini.readString(kSet, "Work", defaults.outputFolder);
    s.displayFolder = ini.readString(kSet, "Dir", defaults.displayFolder);
    // The extension lists do not fall back to `defaults`: a missing key gives an empty list.
    s.textExtensions = splitCommaText(ini.readString(kExt, "Txt", ""));
    s.mediaExtensions = splitCommaText(ini.readString(kExt, "WM", ""));
    s.imageExtensions = splitCommaText(ini.readString(kExt, "Img", ""));
    s.filterExtensions = splitCommaText(ini.readString(kExt, "Ext", ""));
    s.nextKey = readShortcut(ini, "K1", defaults.nextKey);
    s.previousKey = readShortcut(ini, "K2", defaults.previousKey);
    s.pictureModeKey = readShortcut(ini, "K3", defaults.pictureModeKey);
    return s;
}

void saveSettings(const std::string& path, const Settings& settings, bool maximised) {
    // The refusal comes before any read. A missing path passes, and the write then creates the
    // file.
    if (!settingsFileMissing(path) && !isUsersRegularFile(path)) {
        raise(kind::FCreate, "not a settings file of this user: " + path);
    }
    // Reading the file again keeps keys the save never writes, such as the [Ext] lists, at the
    // values the file has now.
    IniFile ini(readWholeFile(path).value_or(std::string{}));
    if (maximised) {
        ini.writeBool(kSet, "Max", true);
    } else {
        ini.writeInteger(kSet, "H", settings.height);
        ini.writeInteger(kSet, "W", settings.width);
        ini.writeInteger(kSet, "T", settings.top);
        ini.writeInteger(kSet, "L", settings.left);
        ini.writeBool(kSet, "Max", false);
    }
    ini.writeBool(kSet, "Preview", settings.previewOff);
    ini.writeBool(kSet, "AutoPlay", settings.autoPlay);
    ini.writeInteger(kSet, "FL_W", settings.listWidth);
    // When the value cannot survive a line, the Work line already in the file is left unchanged.
    if (survivesALine(settings.outputFolder)) {
        ini.writeString(kSet, "Work", settings.outputFolder);
    }
    if (survivesALine(settings.displayFolder)) {
        ini.writeString(kSet, "Dir", settings.displayFolder);
    }
    ini.writeInteger(kShortCut, "K1", settings.nextKey);
    ini.writeInteger(kShortCut, "K2", settings.previousKey);
    ini.writeInteger(kShortCut, "K3", settings.pictureModeKey);
    // IniFile serialises itself into the sink that writeWholeFile supplies.
    writeWholeFile(path, [&ini](const ByteSink& sink) { return ini.write(sink); });
}

} // namespace harpoly
