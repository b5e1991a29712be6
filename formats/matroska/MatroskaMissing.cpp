// A build without the Matroska libraries: every other format still works,
// and Matroska is refused by name.
#include "formats/Container.h"
#include "formats/ContainerWriter.h"

namespace qv {

bool MatroskaAvailable() { return false; }

bool DemuxMatroska(const uint8_t*, size_t, Demuxed*, std::string* error) {
    *error = "Matroska is not supported by this build (it was built without libwebm)";
    return false;
}

std::unique_ptr<ContainerWriter> CreateMatroskaWriter() { return nullptr; }

}  // namespace qv
