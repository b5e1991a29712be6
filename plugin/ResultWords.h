// Result codes of the decoder, the decompress context and the stream rule in
// words, for messages a person reads.
#pragma once

// A short phrase for the code; "unknown result code" for a code none of
// them returns.
const char* DecompressResultWords(int code);
