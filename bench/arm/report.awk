# The table of bench/arm/run.sh from its rows (tab-separated: task, content,
# ours C, ours NEON, peer, peer C, peer SIMD, goal, note). The ratio is ours
# at NEON over the peer at its best level; the goal is the largest ratio
# allowed.
BEGIN {
    caveat = "Guest instructions counted by qemu-arm (Cortex-A15) with our TCG plug-in: a proxy for cost, " \
             "not cycles. No stalls, cache misses or latencies; a NEON instruction counts once, like any other."
    print "# Guest instructions per frame on 32-bit ARM (per picture for the BGRA step)"
    print ""
    print caveat
    print ""
    print "| task | content | ours C | ours NEON | peer | peer C | peer SIMD | ratio | goal | met |"
    print "|---|---|---:|---:|---|---:|---:|---:|---:|---|"
}
{
    best = $6 < $7 ? $6 : $7
    ratio = $4 / best
    met = ratio <= $8 ? "yes" : sprintf("no, %.0f%% over", (ratio / $8 - 1) * 100)
    printf "| %s | %s | %d | %d | %s | %d | %d | %.2f | <= %s | %s |\n", \
           $1, $2, $3, $4, $5 ($9 != "" ? " (" $9 ")" : ""), $6, $7, ratio, $8, met
}
END {
    print ""
    print "Ratio: ours at NEON over the peer at its lower figure. " caveat
}
