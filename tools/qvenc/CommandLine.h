// qvenc's command line.
#pragma once

#include "formats/ContainerWriter.h"

#include <string>

#include "encoder/StreamEncoder.h"
#include "tools/qvenc/PictureSource.h"

namespace qv {

struct EncoderOptions {
    qvenc::EncoderConfig config;
    InputSpec input;  // the file or pattern, and a raw input's size and rate
    std::string output;
    ContainerFormat container = ContainerFormat::kIvf;  // --container, or the output's extension
    bool container_given = false;
    std::string recon;  // optional Y4M of the reconstruction
    int frames = -1;    // all
    int start = 0;      // input pictures skipped first
    bool verify = false;  // decode every frame and compare with the reconstruction
    bool quiet = false;
    bool stats = false;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Parses argv with getopt_long; on kError, *error says why.
ParseResult ParseCommandLine(int argc, char** argv, EncoderOptions* options, std::string* error);

const char* UsageText();

}  // namespace qv
