// The two functions that bound what the instruction-counting plug-in
// (insn_count.c) counts: it finds them by name in the program's symbol
// table, so they keep C linkage, are never inlined and must stay in this
// program (not in a shared library).
#pragma once

extern "C" {
void qv_count_begin();
void qv_count_end();
}
