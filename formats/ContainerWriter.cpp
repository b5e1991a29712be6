/*
 * Maps container formats to their short names and to the writers that produce them, and adapts
 * IvfWriter to the ContainerWriter interface. CreateContainerWriter picks a factory by format; the
 * IVF one is built here, while Matroska and AVI go through their own factories. The IVF adapter
 * turns a false from its IvfWriter into the base class's error text.
 */
#include "formats/ContainerWriter.h"

#include "formats/Ivf.h"

namespace qv {
namespace {

class IvfContainerWriter : public ContainerWriter {
public:
    bool Open(std::unique_ptr<ByteSink> sink, const VideoStreamInfo& info) override {
        IvfHeader header;
        header.width = static_cast<uint16_t>(info.width);
        header.height = static_cast<uint16_t>(info.height);
        header.rate = info.rate;
        header.scale = info.scale;
        // Fail stores the text and returns false, so the expression is true only when the writer
        // succeeded.
        return writer_.Open(std::move(sink), header) || Fail("cannot write");
    }
    bool WriteFrame(const uint8_t* data, size_t size, bool) override {
        // The count of frames already written is the timestamp: 0, 1, 2, in units of scale / rate
        // seconds. The key flag is dropped, as an IVF frame header has no field for it.
        return writer_.WriteFrame(data, size, writer_.frames()) || Fail("cannot write");
    }
    bool Close() override { return writer_.Close() || Fail("cannot write"); }

private:
    IvfWriter writer_;
};

struct FormatName {
    ContainerFormat format;
    const char* name;
};
constexpr FormatName kNames[] = {
    {ContainerFormat::kIvf, "ivf"},
    {ContainerFormat::kMatroska, "mkv"},
    {ContainerFormat::kAvi, "avi"},
};

}  // namespace

bool ContainerFormatFromName(const std::string& name, ContainerFormat* format) {
    for (const FormatName& n : kNames)
        if (name == n.name) {
            *format = n.format;
            return true;
        }
    return false;
}

const char* ContainerFormatName(ContainerFormat format) {
    for (const FormatName& n : kNames)
        if (n.format == format)
            return n.name;
    return "?";
}

std::unique_ptr<ContainerWriter> CreateIvfContainerWriter() {
    return std::make_unique<IvfContainerWriter>();
}

std::unique_ptr<ContainerWriter> CreateContainerWriter(ContainerFormat format) {
    switch (format) {
    case ContainerFormat::kIvf:
        return CreateIvfContainerWriter();
    case ContainerFormat::kMatroska:
        return CreateMatroskaWriter();
    case ContainerFormat::kAvi:
        return CreateAviWriter();
    }
    return nullptr;
}

}  // namespace qv
