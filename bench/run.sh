#!/usr/bin/env bash
# Builds and runs the speed benchmarks on the board test ROM set (or on the
# ROM set given as the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target zb_bench >/dev/null
set_path="$build/tools/testrom/zanthera.zip"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then set_path="$1"; shift; fi

# ---------------------------------------------------------------------------
# Core loops: zb_bench with the program's loop (its page table, and emptied)
# and the interpreter loop, each with rendering and with NO_RENDER=1, side by
# side in one run. Options (any other argument goes to zb_bench, e.g.
# --frames 5000 or --no-input):
#   --callgrind        also run each row once under callgrind (collecting
#                      inside core_run_frame only): host instructions per
#                      frame; per frame in the renderer, the sprite chip and
#                      the sound chip; and the rest (the CPU: run loop,
#                      handlers, bus, scheduler) per 68000 instruction
#   --base DIR         also run DIR/bench/zb_bench (another build, e.g. of an
#                      older commit) in the same run, interleaved with ours
#   --repeat N         wall-time runs per row, best kept (default 3)
#   --cg-frames N      frames of each callgrind run (default 300)
#   --single           one plain zb_bench run, its JSON line only
core_callgrind=0 core_base="" core_repeat=3 core_cg_frames=300 core_single=0
core_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --callgrind) core_callgrind=1 ;;
    --base) core_base="$2"; shift ;;
    --repeat) core_repeat="$2"; shift ;;
    --cg-frames) core_cg_frames="$2"; shift ;;
    --single) core_single=1 ;;
    *) core_args+=("$1") ;;
  esac
  shift
done
if [ "$core_single" = 1 ]; then
  exec "$build/bench/zb_bench" "$set_path" "${core_args[@]}"
fi
core_tmp="$(mktemp -d)"
trap 'rm -rf "$core_tmp"' EXIT

# Rows: label, binary, NO_RENDER (0/1), zb_bench arguments. The base build's
# zb_bench may predate --empty-table; its table is whatever that build had.
core_rows=()
core_add_rows() {
  local who="$1" bin="$2" new="$3"
  for nr in 0 1; do
    core_rows+=("$who|$bin|$nr|--mode recompiled")
    if [ "$new" = 1 ]; then core_rows+=("$who|$bin|$nr|--mode recompiled --empty-table"); fi
    core_rows+=("$who|$bin|$nr|--mode interpreter")
  done
}
core_add_rows "this" "$build/bench/zb_bench" 1
if [ -n "$core_base" ]; then
  base_bin="$core_base/bench/zb_bench"
  [ -x "$base_bin" ] || base_bin="$core_base"
  core_add_rows "base" "$base_bin" 0
fi

core_run_row() {  # row, extra args...
  local who bin nr args
  IFS='|' read -r who bin nr args <<<"$1"
  shift
  if [ "$nr" = 1 ]; then
    NO_RENDER=1 "$@" "$bin" "$set_path" $args "${core_args[@]}"
  else
    env -u NO_RENDER "$@" "$bin" "$set_path" $args "${core_args[@]}"
  fi
}

# Wall times, interleaved so that the machine's load hits every row alike.
for ((rep = 0; rep < core_repeat; rep++)); do
  for i in "${!core_rows[@]}"; do
    core_run_row "${core_rows[$i]}" >>"$core_tmp/wall.$i" 2>>"$core_tmp/stderr"
  done
done

if [ "$core_callgrind" = 1 ]; then
  command -v valgrind >/dev/null || { echo "run.sh: valgrind is not installed" >&2; exit 1; }
  for i in "${!core_rows[@]}"; do
    IFS='|' read -r who bin nr args <<<"${core_rows[$i]}"
    core_args_saved=("${core_args[@]}")
    core_args+=(--frames "$core_cg_frames")
    core_run_row "${core_rows[$i]}" valgrind --tool=callgrind --toggle-collect='core_run_frame*' \
      --callgrind-out-file="$core_tmp/cg.$i" >"$core_tmp/cgjson.$i" 2>/dev/null
    # The 68000 instruction count comes from a separate counting run of the
    # same frames (natively; same state hash = same instructions).
    if [ "$who" = this ]; then
      core_args+=(--count-instructions)
      core_run_row "${core_rows[$i]}" >"$core_tmp/cnt.$i" 2>/dev/null
    fi
    core_args=("${core_args_saved[@]}")
    callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$core_tmp/cg.$i" >"$core_tmp/cgann.$i" 2>/dev/null || true
  done
fi

python3 - "$core_tmp" "${#core_rows[@]}" "$core_callgrind" "${core_rows[@]}" <<'EOF'
import json, os, re, sys
tmp, n, cg = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
rows = sys.argv[4:]

def jsons(path):
    out = []
    if os.path.exists(path):
        for line in open(path):
            line = line.strip()
            if line.startswith("{"):
                out.append(json.loads(line))
    return out

def cg_numbers(i):
    total, funcs = None, {}
    p = os.path.join(tmp, "cg.%d" % i)
    if os.path.exists(p):
        for line in open(p):
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    p = os.path.join(tmp, "cgann.%d" % i)
    if os.path.exists(p):
        for line in open(p):
            m = re.match(r"\s*([\d,]+)\s.*?\b(video_render|sprites_draw|ymz_update|sched_run_events)\b", line)
            if m and m.group(2) not in funcs:
                funcs[m.group(2)] = int(m.group(1).replace(",", ""))
    return total, funcs

# The instruction count of a row of this build serves every row that ended in
# the same state.
counts = {}
table = []
for i, row in enumerate(rows):
    who, binary, nr, args = row.split("|", 3)
    wall = jsons(os.path.join(tmp, "wall.%d" % i))
    best = max(wall, key=lambda j: j["fps"]) if wall else None
    entry = {"who": who, "loop": args.replace("--mode ", ""), "no_render": nr == "1", "best": best, "runs": len(wall)}
    if cg:
        cj = jsons(os.path.join(tmp, "cgjson.%d" % i))
        cnt = jsons(os.path.join(tmp, "cnt.%d" % i))
        total, funcs = cg_numbers(i)
        entry["cg"] = (cj[0] if cj else None, total, funcs)
        if cj and cnt and cnt[0]["state_hash"] == cj[0]["state_hash"] and cnt[0].get("pages", 0) == 0:
            counts[cj[0]["state_hash"]] = cnt[0]["interp_instructions"]
    table.append(entry)

print("core loops on the board test set (%s)" % (table[0]["best"]["romset"] if table and table[0]["best"] else "?"))
hdr = "%-5s %-26s %-6s %9s %9s %9s" % ("build", "loop", "render", "fps", "realtime", "hash")
if cg:
    hdr += " %11s %10s %10s %10s %9s" % ("Ir/frame", "video", "sprites", "sound", "cpu/insn")
print(hdr)
for e in table:
    b = e["best"]
    line = "%-5s %-26s %-6s" % (e["who"], e["loop"], "off" if e["no_render"] else "on")
    if b:
        line += " %9.1f %8.2fx %9s" % (b["fps"], b["realtime"], b["state_hash"])
    else:
        line += " %9s %9s %9s" % ("-", "-", "-")
    if cg:
        cj, total, funcs = e["cg"]
        if cj and total:
            frames = cj["frames"]
            # Every row of the same frames that ended in the same state ran
            # the same 68000 instructions (with pages, only the interpreted ones).
            insns = counts.get(cj["state_hash"], -1) if cj.get("pages", 0) == 0 else -1
            line += " %11.0f" % (total / frames)
            rest = total
            for f in ("video_render", "sprites_draw", "ymz_update"):
                rest -= funcs.get(f, 0)
                line += " %10.0f" % (funcs[f] / frames) if f in funcs else " %10s" % "-"
            line += " %9.1f" % (rest / insns) if insns > 0 else " %9s" % "-"
        else:
            line += " %11s" % "-"
    print(line)
if cg:
    print("Ir = host instructions that callgrind counted inside core_run_frame, per frame; video, sprites and")
    print("sound = the same inside video_render, sprites_draw and ymz_update; cpu/insn = the rest divided by the")
    print("68000 instructions run (zb_bench --count-instructions: a counting wrapper around every handler, in a")
    print("separate native run of the same frames that must end in the same state hash; only without pages).")
EOF
# --- end of core loops ---

# Front-end drawing on SDL's software renderer and the rewind ring's memory
# (FE_BENCH_ARGS, e.g. "--frames 100 --rewind-frames 2000"); skipped in a
# build without the front end.
if cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target fe_bench >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  "$build/bench/fe_bench" "$set_path" ${FE_BENCH_ARGS:-}
fi
