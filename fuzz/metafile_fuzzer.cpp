// libFuzzer target: the metafile reader on arbitrary bytes. Each input is read
// twice, with the reader's own limits and with tight ones, so that the paths
// that cut a picture short are reached as often as the drawing paths. Any
// outcome other than a picture or Error(kind::InvalidGraphic) is a fault, as
// is anything the sanitizers report.
//
// Seeds: metafiles written by tests/core/imaging/metafile_builder.h (the
// samples of tests/core/robustness/damaged_input_test.cpp are a good start).

#include "metafile_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::readMetafileWithEveryLimit({data, size});
    return 0;
}
