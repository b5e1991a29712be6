/*
 * Merges the counters of several encoders and prints them as text. Add sums two sets counter by
 * counter, and Report writes one line per syntax element, then one line per code table telling how
 * many of its symbols occurred and which did not. A new table has to be added to both.
 */
#include "encoder/SyntaxStats.h"

namespace qvenc {
namespace {

// Indexed by SyntaxElement, so the order must follow the enum exactly. A missing name still
// compiles but leaves a null pointer at the end, which Report would turn into a std::string.
const char* const kNames[kSynElementCount] = {
    "picture_intra",      "picture_inter",       "picture_disposable", "picture_empty",
    "size_code_0",        "size_code_1",         "size_code_2",        "size_code_3",
    "size_code_4",        "size_code_5",         "size_code_6",        "extra_info",
    "stuffing_intra",     "stuffing_inter",      "mb_intra_key",       "mb_intra_q_key",
    "mb_skipped",         "mb_inter",            "mb_inter_q",         "mb_inter4v",
    "mb_intra",           "mb_intra_q",          "dquant_clamp_low",   "dquant_clamp_high",
    "intra_dc_255",       "intra_block_uncoded", "intra_block_coded",  "inter_block_uncoded",
    "inter_block_coded",  "escape_v0",           "escape_v1_short",    "escape_v1_long",
    "vector_min_x",       "vector_max_x",        "vector_min_y",       "vector_max_y",
    "mvd_wrap",
};

// N is deduced from both arguments, so arrays of different lengths do not compile.
template <size_t N>
void AddArray(uint64_t (&to)[N], const uint64_t (&from)[N]) {
    for (size_t i = 0; i < N; ++i)
        to[i] += from[i];
}

// "name used/total symbols", then the unused symbol indices.
template <size_t N>
std::string Used(const char* name, const uint64_t (&counts)[N]) {
    size_t used = 0;
    std::string unused;
    // Counts of {3, 0, 5, 0} give "2/4 symbols, unused indices: 1 3"; with no zero among them the
    // list is left out.
    for (size_t i = 0; i < N; ++i) {
        used += counts[i] != 0;
        if (counts[i] == 0)
            unused += " " + std::to_string(i);
    }
    std::string line = std::string(name) + " " + std::to_string(used) + "/" +
                       std::to_string(N) + " symbols";
    if (!unused.empty())
        line += ", unused indices:" + unused;
    return line + "\n";
}

}  // namespace

// kSynElementCount itself is no element and gives "?" too.
const char* SyntaxElementName(int element) {
    return element >= 0 && element < kSynElementCount ? kNames[element] : "?";
}

void SyntaxStats::Add(const SyntaxStats& other) {
    AddArray(element, other.element);
    AddArray(mcbpc_intra, other.mcbpc_intra);
    AddArray(mcbpc_inter, other.mcbpc_inter);
    AddArray(cbpy, other.cbpy);
    AddArray(mvd, other.mvd);
    AddArray(tcoef, other.tcoef);
}

std::string SyntaxStats::Report() const {
    std::string text;
    for (int i = 0; i < kSynElementCount; ++i)
        text += std::string(kNames[i]) + " " + std::to_string(element[i]) + "\n";
    text += Used("mcbpc_intra", mcbpc_intra);
    text += Used("mcbpc_inter", mcbpc_inter);
    text += Used("cbpy", cbpy);
    // The indices printed here are offset by 32: an unused index 0 stands for the difference -32.
    text += Used("mvd", mvd);
    text += Used("tcoef", tcoef);
    return text;
}

}  // namespace qvenc
