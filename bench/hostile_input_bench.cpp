// Hostile input that the readers must answer at once: the settings file with
// ten thousand sections, lines of a megabyte and a size of 100 MB (read,
// changed and written, as a start and a close do), against awk reading the
// same file; and JPEG headers declaring 60000 x 60000 over a few bytes,
// against djpeg on the same bytes. Usage: hostile_input_bench [ROOT] (ROOT
// unused: every input is made here, under /tmp).
#include "bench_timing.h"
#include "core/errors.h"
#include "core/imaging/jpeg_decoder.h"
#include "core/platform/whole_file.h"
#include "core/settings/ini_file.h"
#include "imaging/test_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::bestOf5;

void compare(const std::string& what, double ours, double reference) {
    // workload, harpoly ms, reference ms, ratio
    std::printf("%s, %.2f, %.2f, %.2f\n", what.c_str(), ours, reference, ours / reference);
}

void settingsFile(const std::string& what, const std::string& text) {
    const std::string path = "/tmp/harpoly_bench_hostile.ini";
    harpoly::writeWholeFile(path, text);
    const double ours = bestOf5([&] {
        harpoly::IniFile ini(harpoly::readWholeFile(path).value_or(std::string{}));
        (void)ini.readInteger("Set", "H", 500);
        (void)ini.readInteger("Set", "W", 650);
        ini.writeInteger("Set", "T", 1);
        harpoly::writeWholeFile(path,
                                [&ini](const harpoly::ByteSink& sink) { return ini.write(sink); });
    });
    const std::string awk = "awk -F= '/^H=/{h=$2} END{print h}' " + path + " > /dev/null";
    const double reference = bestOf5([&] { (void)std::system(awk.c_str()); });
    compare("settings file, " + what + ": read, changed, written vs awk reading it", ours,
            reference);
    std::remove(path.c_str());
}

void jpegHeader(bool progressive) {
    const std::vector<unsigned char> bytes =
        harpoly::preview_testing::hugeJpegHeader(60000, 60000, progressive);
    const std::string path = "/tmp/harpoly_bench_huge_header.jpg";
    harpoly::overwriteFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const double ours = bestOf5([&] {
        try {
            harpoly::decodeJpegFile(path, 1000, 700);
        } catch (const harpoly::Error&) {
        }
    });
    const std::string djpeg = "djpeg -scale 1/8 -outfile /dev/null " + path + " 2>/dev/null";
    // One run: djpeg reads such a file for seconds.
    const double reference = bench::bestOf(1, [&] { (void)std::system(djpeg.c_str()); });
    compare(std::string("JPEG of a few bytes declaring 60000 x 60000, ") +
                (progressive ? "progressive" : "baseline") + " vs djpeg 1/8",
            ours, reference);
    std::remove(path.c_str());
}

} // namespace

int main() {
    std::string sections;
    for (int i = 0; i < 10000; ++i) {
        sections += "[S" + std::to_string(i) + "]\r\nK=" + std::to_string(i) + "\r\n";
    }
    settingsFile("10,000 sections", sections + "[Set]\nH=42\n");
    const std::string longLine(1 << 20, 'x');
    settingsFile("lines of 1 MB",
                 "[Set]\n" + longLine + "\nH=" + longLine + "\n" + longLine + "=5\nW=3\n");
    std::string big = "[Set]\r\nH=321\r\n";
    char line[64];
    for (int i = 0; big.size() < (100u << 20); ++i) {
        std::snprintf(line, sizeof line, "Entry%07d=C:\\Folder\\File%07d.txt\r\n", i, i);
        big += line;
    }
    settingsFile("100 MB", big);
    jpegHeader(false);
    jpegHeader(true);
    return 0;
}
