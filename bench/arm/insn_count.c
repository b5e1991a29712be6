/* A TCG plug-in for qemu-user that counts the guest instructions executed
 * between calls of two marker functions of the guest program, in all and,
 * on request, by guest function.
 *
 *   qemu-arm -plugin ./libinsn_count.so,out=FILE[,functions=N] PROGRAM ...
 *
 * Every translated block adds its instruction count to one counter when it
 * runs. The first instruction of the guest function qv_count_begin takes a
 * snapshot of the counter; that of qv_count_end adds what ran since the
 * snapshot to the total. At exit the plug-in writes one line to FILE (or to
 * standard error): "insns TOTAL marks PAIRS all EVERYTHING". With
 * functions=N, the N functions that ran the most instructions between the
 * markers follow, one "COUNT SYMBOL" line each (a block is charged to the
 * function of its first instruction). Blocks are counted whole, so a block
 * left early (a fault) would count too many; a benchmark has none. The
 * guest must run one thread: the counters are not shared safely. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

/* One guest function's count; symbols are told apart by qemu's string. */
struct function_count {
    const char *symbol;
    uint64_t count;
};

/* A translated block charged to a function. */
struct block {
    struct function_count *function;
    uint64_t insns;
};

enum { kMaxFunctions = 1 << 14 };

static uint64_t executed;
static uint64_t snapshot;
static uint64_t inside;
static uint64_t pairs;
static int open_pair;
static char out_path[4096];
static int functions_shown;
static struct function_count functions[kMaxFunctions];

static void on_begin(unsigned int vcpu, void *data) {
    (void)vcpu;
    (void)data;
    snapshot = executed;
    open_pair = 1;
}

static void on_end(unsigned int vcpu, void *data) {
    (void)vcpu;
    (void)data;
    if (!open_pair)
        return;
    inside += executed - snapshot;
    ++pairs;
    open_pair = 0;
}

static void on_block(unsigned int vcpu, void *data) {
    (void)vcpu;
    const struct block *block = data;
    if (open_pair)
        block->function->count += block->insns;
}

/* The slot of `symbol` (open addressing on the string's address), or null
 * when the table is full. */
static struct function_count *function_slot(const char *symbol) {
    size_t i = ((uintptr_t)symbol >> 3) % kMaxFunctions;
    for (size_t probes = 0; probes < kMaxFunctions; ++probes, i = (i + 1) % kMaxFunctions) {
        if (functions[i].symbol == symbol)
            return &functions[i];
        if (functions[i].symbol == NULL) {
            functions[i].symbol = symbol;
            return &functions[i];
        }
    }
    return NULL;
}

static void charge_block(struct qemu_plugin_tb *tb, const char *symbol) {
    struct function_count *function = function_slot(symbol != NULL ? symbol : "?");
    struct block *block = malloc(sizeof *block);
    if (function == NULL || block == NULL) {
        free(block);
        return;
    }
    block->function = function;
    block->insns = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, on_block, QEMU_PLUGIN_CB_NO_REGS, block);
}

/* The marker's callback on the block's first instruction when the block
 * starts at a marker function. */
static void watch_markers(struct qemu_plugin_insn *first, const char *symbol) {
    if (symbol == NULL)
        return;
    if (strcmp(symbol, "qv_count_begin") == 0)
        qemu_plugin_register_vcpu_insn_exec_cb(first, on_begin, QEMU_PLUGIN_CB_NO_REGS, NULL);
    else if (strcmp(symbol, "qv_count_end") == 0)
        qemu_plugin_register_vcpu_insn_exec_cb(first, on_end, QEMU_PLUGIN_CB_NO_REGS, NULL);
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    struct qemu_plugin_insn *first = qemu_plugin_tb_get_insn(tb, 0);
    const char *symbol = qemu_plugin_insn_symbol(first);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
    watch_markers(first, symbol);
    if (functions_shown > 0)
        charge_block(tb, symbol);
}

static int by_count(const void *a, const void *b) {
    const uint64_t x = ((const struct function_count *)a)->count;
    const uint64_t y = ((const struct function_count *)b)->count;
    return x < y ? 1 : x > y ? -1 : 0;
}

static void write_functions(FILE *out) {
    qsort(functions, kMaxFunctions, sizeof functions[0], by_count);
    for (int i = 0; i < functions_shown && i < kMaxFunctions && functions[i].count > 0; ++i)
        fprintf(out, "%" PRIu64 " %s\n", functions[i].count, functions[i].symbol);
}

static void on_guest_exit(qemu_plugin_id_t id, void *data) {
    (void)id;
    (void)data;
    FILE *out = out_path[0] != '\0' ? fopen(out_path, "w") : stderr;
    if (out == NULL) {
        fprintf(stderr, "insn_count: cannot write %s\n", out_path);
        return;
    }
    fprintf(out, "insns %" PRIu64 " marks %" PRIu64 " all %" PRIu64 "\n", inside, pairs,
            executed);
    write_functions(out);
    if (out != stderr)
        fclose(out);
}

static int take_argument(const char *argument) {
    if (strncmp(argument, "out=", 4) == 0 && strlen(argument + 4) < sizeof out_path) {
        strcpy(out_path, argument + 4);
        return 0;
    }
    if (strncmp(argument, "functions=", 10) == 0) {
        functions_shown = atoi(argument + 10);
        return 0;
    }
    fprintf(stderr, "insn_count: unknown argument %s (out=FILE, functions=N)\n", argument);
    return -1;
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                           int argc, char **argv) {
    (void)info;
    for (int i = 0; i < argc; ++i)
        if (take_argument(argv[i]) != 0)
            return -1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_guest_exit, NULL);
    return 0;
}
