/* A TCG plug-in for qemu-user that counts the guest instructions executed
 * between calls of two marker functions of the guest program.
 *
 *   qemu-arm -plugin ./libinsn_count.so,out=FILE PROGRAM ...
 *
 * Every translated block adds its instruction count to one counter when it
 * runs. The first instruction of the guest function qv_count_begin takes a
 * snapshot of the counter; that of qv_count_end adds what ran since the
 * snapshot to the total. At exit the plug-in writes one line to FILE (or to
 * standard error): "insns TOTAL marks PAIRS". Blocks are counted whole, so a
 * block left early (a fault) would count too many; a benchmark has none.
 * The guest must run one thread: the counter is not shared safely. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

static uint64_t executed;
static uint64_t snapshot;
static uint64_t inside;
static uint64_t pairs;
static int open_pair;
static char out_path[4096];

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

/* The marker's callback on the block's first instruction when the block
 * starts at a marker function. */
static void watch_markers(struct qemu_plugin_tb *tb) {
    struct qemu_plugin_insn *first = qemu_plugin_tb_get_insn(tb, 0);
    const char *symbol = qemu_plugin_insn_symbol(first);
    if (symbol == NULL)
        return;
    if (strcmp(symbol, "qv_count_begin") == 0)
        qemu_plugin_register_vcpu_insn_exec_cb(first, on_begin, QEMU_PLUGIN_CB_NO_REGS, NULL);
    else if (strcmp(symbol, "qv_count_end") == 0)
        qemu_plugin_register_vcpu_insn_exec_cb(first, on_end, QEMU_PLUGIN_CB_NO_REGS, NULL);
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
    watch_markers(tb);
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
    if (out != stderr)
        fclose(out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                           int argc, char **argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) != 0 || strlen(argv[i] + 4) >= sizeof out_path) {
            fprintf(stderr, "insn_count: unknown argument %s (out=FILE)\n", argv[i]);
            return -1;
        }
        strcpy(out_path, argv[i] + 4);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_guest_exit, NULL);
    return 0;
}
