#include "lockstep.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "state.h"

namespace {

struct Access {
    uint32_t address;
    int width;
    uint32_t value;
    bool write;
    int64_t cycles;
    bool operator==(const Access&) const = default;
};

// The machine as the run loop sees it when it hands a pc to a page (or, in
// the interpreted run, before every instruction).
struct Point {
    uint32_t pc;
    int64_t cycles;
    size_t accesses;  // bus accesses made before this point in the frame
    uint32_t sr;
    uint32_t d[8], a[8];
};

// Everything a frame leaves behind.
struct Snapshot {
    std::vector<uint8_t> board, sound, spritebuf;
    cpu68k_state cpu;
    int32_t irq_level;
    std::vector<int32_t> audio;
};

struct Run {
    std::vector<Access> trace;
    std::vector<Point> points;
    std::vector<uint32_t> interpreted;  // pcs handed to interp_step (checked run only)
    Snapshot end;
};

Run* recording;
const PageFn* checked_pages;

void record_access(uint32_t address, int width, uint32_t value, bool write) {
    recording->trace.push_back({address, width, value, write, core_cycles});
}

void record_interpreted(uint32_t pc) { recording->interpreted.push_back(pc); }

inline void record_point(uint32_t pc) {
    Point p;
    p.pc = pc;
    p.cycles = core_cycles;
    p.accesses = recording->trace.size();
    p.sr = cpu_compose_sr();
    std::memcpy(p.d, cpu68k.d, sizeof p.d);
    std::memcpy(p.a, cpu68k.a, sizeof p.a);
    recording->points.push_back(p);
}

// Wrappers in page_table: one per slot, so each knows which page it stands for.
template <int I>
uint32_t checked_slot(uint32_t pc) {
    record_point(pc);
    const PageFn f = checked_pages[I];
    return f ? f(pc) : interp_step(pc, 1);
}

template <size_t... I>
constexpr std::array<PageFn, sizeof...(I)> make_slots(std::index_sequence<I...>) {
    return {checked_slot<int(I)>...};
}
const std::array<PageFn, PAGE_TABLE_SIZE> checked_slots = make_slots(std::make_index_sequence<PAGE_TABLE_SIZE>());

// The reference: exactly what an empty slot does, one instruction a call.
uint32_t reference_slot(uint32_t pc) {
    record_point(pc);
    return interp_step(pc, 1);
}

std::vector<uint8_t> blob(void (*io)(StateStream&)) {
    StateStream s{};
    io(s);
    std::vector<uint8_t> out(s.data, s.data + (s.failed ? 0 : s.pos));
    std::free(s.data);
    return out;
}

void take_snapshot(Snapshot& snap) {
    snap.board = blob(state_io_board);
    snap.sound = blob(state_io_sound);
    snap.spritebuf = blob(state_io_spritebuf);
    snap.cpu = cpu68k;
    snap.irq_level = core_irq_level;
    snap.audio.clear();
    int32_t buf[1024];
    for (int n; (n = core_audio_read(buf, 1024)) > 0;) snap.audio.insert(snap.audio.end(), buf, buf + n);
}

void run_frame(Run& run, bool pages) {
    run.trace.clear();
    run.points.clear();
    run.interpreted.clear();
    for (int i = 0; i < PAGE_TABLE_SIZE; i++) page_table[i] = pages ? checked_slots[i] : reference_slot;
    recording = &run;
    bus_trace_hook = record_access;
    if (pages) interp_step_hook = record_interpreted;
    core_run_frame(0);
    interp_step_hook = nullptr;
    bus_trace_hook = nullptr;
    recording = nullptr;
    take_snapshot(run.end);
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

std::string describe(const Access& a) {
    return fmt("%s%d 0x%06x = 0x%0*x at cycle %lld", a.write ? "write" : "read", a.width, a.address, a.width / 4,
               a.value, (long long)a.cycles);
}

std::string describe(const Point& p) {
    std::string s = fmt("pc 0x%06x cycle %lld, %zu bus accesses before, SR=%04x D=", p.pc, (long long)p.cycles,
                        p.accesses, p.sr);
    for (int i = 0; i < 8; i++) s += fmt(i ? " %08x" : "%08x", p.d[i]);
    s += " A=";
    for (int i = 0; i < 8; i++) s += fmt(i ? " %08x" : "%08x", p.a[i]);
    return s;
}

bool same_machine(const Point& x, const Point& y) {
    return x.pc == y.pc && x.cycles == y.cycles && x.accesses == y.accesses && x.sr == y.sr &&
           std::memcmp(x.d, y.d, sizeof x.d) == 0 && std::memcmp(x.a, y.a, sizeof x.a) == 0;
}

// The page that was running when the checked run made access k, or reached point k.
uint32_t block_at_access(const Run& run, size_t k) {
    uint32_t pc = 0xFFFFFFFF;
    for (const Point& p : run.points) {
        if (p.accesses > k) break;
        pc = p.pc;
    }
    return pc;
}

std::string block_text(uint32_t pc) {
    return pc == 0xFFFFFFFF ? std::string("frame start") : fmt("0x%06x", pc);
}

// Names of the board stream's fields, in stream order, for a byte offset.
std::string board_field(size_t offset) {
    static const std::pair<const char*, size_t> fields[] = {
        {"work RAM", 65536},         {"sprite RAM", 65536},   {"tilemap RAM 0", 32768}, {"tilemap RAM 1", 32768},
        {"video registers", 128},    {"tilemap registers 0", 6}, {"tilemap registers 1", 6}, {"palette", 4096},
        {"extra RAM", 1024},         {"EEPROM words", 128},   {"core_cycles", 8},       {"core_deadline", 8},
        {"core_frame_count", 8},     {"core_vblank_pending", 4}, {"core_in_vblank", 4}, {"core_vblank_raised", 4},
        {"core_vblank_end", 8},      {"core_next_sound_sync", 8}, {"eeprom_state", 4},  {"eeprom_cs", 4},
        {"eeprom_clk", 4},           {"eeprom_di", 4},        {"eeprom_bit_count", 4},  {"eeprom_shift", 4},
        {"eeprom_write_protect", 4}, {"eeprom_write_mode", 4}, {"eeprom_address", 4},   {"eeprom_dout", 4},
    };
    size_t base = 0;
    for (const auto& [name, size] : fields) {
        if (offset < base + size) {
            if (std::strcmp(name, "work RAM") == 0) return fmt("work RAM at 0x%06zx", 0x100000 + (offset - base));
            return fmt("%s, byte %zu", name, offset - base);
        }
        base += size;
    }
    return fmt("board byte %zu", offset);
}

std::string compare_blobs(const char* what, const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                          std::string (*name)(size_t)) {
    if (want.size() != got.size()) return fmt("%s: %zu bytes expected, %zu found\n", what, want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++)
        if (want[i] != got[i])
            return fmt("%s: expected 0x%02x, found 0x%02x\n", name ? name(i).c_str() : fmt("%s byte %zu", what, i).c_str(),
                       want[i], got[i]);
    return {};
}

std::string compare_cpu(const Snapshot& want, const Snapshot& got) {
    const cpu68k_state &w = want.cpu, &g = got.cpu;
    for (int i = 0; i < 8; i++) {
        if (w.d[i] != g.d[i]) return fmt("D%d: expected %08x, found %08x\n", i, w.d[i], g.d[i]);
    }
    for (int i = 0; i < 8; i++) {
        if (w.a[i] != g.a[i]) return fmt("A%d: expected %08x, found %08x\n", i, w.a[i], g.a[i]);
    }
    // The status register as composed from the flags: only the significant
    // bits of the condition-code words count.
    auto sr = [](const cpu68k_state& c) {
        return c.t1 | c.t0 | ((c.s | c.m) << 11) | c.int_mask | ((c.x >> 4) & 0x10) | ((c.n >> 4) & 8) |
               (c.not_z == 0 ? 4 : 0) | ((c.v >> 6) & 2) | ((c.c >> 8) & 1);
    };
    if (sr(w) != sr(g)) return fmt("SR: expected %04x, found %04x\n", sr(w), sr(g));
    if (w.pc != g.pc) return fmt("PC: expected %06x, found %06x\n", w.pc, g.pc);
    for (int i = 0; i < 7; i++) {
        if (w.sp_bank[i] != g.sp_bank[i])
            return fmt("stack bank %d: expected %08x, found %08x\n", i, w.sp_bank[i], g.sp_bank[i]);
    }
    if (w.stopped != g.stopped) return fmt("stopped: expected %u, found %u\n", w.stopped, g.stopped);
    if (w.int_level != g.int_level) return fmt("int_level: expected %x, found %x\n", w.int_level, g.int_level);
    if (want.irq_level != got.irq_level)
        return fmt("core_irq_level: expected %d, found %d\n", want.irq_level, got.irq_level);
    return {};
}

std::string compare_frames(int frame, const Run& ref, const Run& chk) {
    // First bus access that differs.
    size_t k = 0;
    const size_t common = std::min(ref.trace.size(), chk.trace.size());
    while (k < common && ref.trace[k] == chk.trace[k]) k++;
    const bool trace_differs = k < common || ref.trace.size() != chk.trace.size();

    // First point of the checked run that the interpreted run does not pass
    // through in the same state. Cycle counts rise from point to point.
    size_t m = 0, j = 0;
    bool point_differs = false;
    for (; m < chk.points.size(); m++) {
        const Point& p = chk.points[m];
        while (j < ref.points.size() && ref.points[j].cycles < p.cycles) j++;
        if (j == ref.points.size() || !same_machine(ref.points[j], p)) {
            point_differs = true;
            break;
        }
    }

    std::string head = fmt("lockstep: divergence in frame %d", frame);
    if (trace_differs && (!point_differs || k < chk.points[m].accesses)) {
        std::string s = head + fmt(" at bus access %zu (block entered at pc %s)\n", k,
                                   block_text(block_at_access(chk, k)).c_str());
        s += "  expected: " + (k < ref.trace.size() ? describe(ref.trace[k]) : std::string("no more accesses")) + "\n";
        s += "  found:    " + (k < chk.trace.size() ? describe(chk.trace[k]) : std::string("no more accesses")) + "\n";
        return s;
    }
    if (point_differs) {
        const Point& p = chk.points[m];
        // Show the interpreted run at the same instruction when the clock alone moved.
        if (j > 0 && (j == ref.points.size() || ref.points[j].pc != p.pc) && ref.points[j - 1].pc == p.pc) j--;
        std::string s = head + fmt(" after the block entered at pc %s (page call %zu returned to 0x%06x)\n",
                                   block_text(m ? chk.points[m - 1].pc : 0xFFFFFFFF).c_str(), m, p.pc);
        if (j < ref.points.size())
            s += "  expected: " + describe(ref.points[j]) + "\n";
        else
            s += "  expected: no instruction at or after that cycle\n";
        s += "  found:    " + describe(p) + "\n";
        return s;
    }
    const uint32_t last = chk.points.empty() ? 0xFFFFFFFF : chk.points.back().pc;
    std::string diff = compare_cpu(ref.end, chk.end);
    if (diff.empty()) diff = compare_blobs("board", ref.end.board, chk.end.board, board_field);
    if (diff.empty()) diff = compare_blobs("sound chip", ref.end.sound, chk.end.sound, nullptr);
    if (diff.empty()) diff = compare_blobs("sprite buffer", ref.end.spritebuf, chk.end.spritebuf, nullptr);
    if (diff.empty() && ref.end.audio != chk.end.audio)
        diff = fmt("audio: %zu samples expected, %zu found, or their values differ\n", ref.end.audio.size(),
                   chk.end.audio.size());
    if (diff.empty()) return {};
    return head + fmt(" at the frame end (last block entered at pc %s)\n  ", block_text(last).c_str()) + diff;
}

// Which instruction addresses ran, and which of them ran in a page. The two
// runs of an equal frame execute the same instructions, one reference point
// each; an execution the checked run did not make through interp_step was
// made by a page's own code.
class Coverage {
public:
    Coverage() : balance_(0x800000), seen_(0x800000) {}
    void add_frame(const Run& ref, const Run& chk) {
        for (const Point& p : ref.points) balance_[p.pc >> 1]++;
        for (uint32_t pc : chk.interpreted) balance_[pc >> 1]--;
        for (const Point& p : ref.points) {
            uint8_t& seen = seen_[p.pc >> 1];
            seen = std::max<uint8_t>(seen, balance_[p.pc >> 1] > 0 ? 2 : 1);
        }
        for (const Point& p : ref.points) balance_[p.pc >> 1] = 0;
        for (uint32_t pc : chk.interpreted) balance_[pc >> 1] = 0;
    }
    // Distinct addresses with at least the given mark.
    uint32_t count(uint8_t mark) const {
        return uint32_t(std::count_if(seen_.begin(), seen_.end(), [mark](uint8_t s) { return s >= mark; }));
    }

private:
    std::vector<int32_t> balance_;  // per word address: reference executions less interp_step calls
    std::vector<uint8_t> seen_;     // 0 not executed, 1 executed, 2 also ran in a page
};

}  // namespace

namespace {

// Seed 0: a played session. Attract mode untouched for 1,500 frames, then
// coins on both slots, both starts, and movement with the buttons (bits as
// the cabinet's: up 0x1, down 0x2, left 0x4, right 0x8, A 0x10, B 0x20,
// C 0x40, start 0x80, coin 0x100).
void scripted_inputs(int frame, uint16_t& in0, uint16_t& in1) {
    in0 = in1 = 0;
    if (frame < 1500) return;
    const int f = frame - 1500;
    auto within = [&](int from, int n) { return f >= from && f < from + n; };
    if (within(0, 6) || within(30, 6)) in0 |= 0x100;
    if (within(60, 6)) in1 |= 0x100;
    if (within(100, 6)) in0 |= 0x080;
    if (within(130, 6)) in1 |= 0x080;
    if (f < 160) return;
    // Eight directions in turn, 24 frames each; shots in 4-frame bursts, a
    // bomb now and then, button C rarely. Player 2 mirrors player 1.
    static const uint16_t dirs[8] = {0x1, 0x9, 0x8, 0xA, 0x2, 0x6, 0x4, 0x5};
    const uint16_t d = dirs[(f / 24) % 8];
    uint16_t buttons = (f / 4) % 2 ? 0x10 : 0;
    if (f % 240 < 4) buttons |= 0x20;
    if (f % 600 < 4) buttons |= 0x40;
    in0 = uint16_t(d | buttons);
    const uint16_t mirrored = uint16_t(((d & 0x3) ? (d & 0x3) ^ 0x3 : 0) | ((d & 0xC) ? (d & 0xC) ^ 0xC : 0));
    in1 = uint16_t(mirrored | ((f / 4) % 2 ? 0 : 0x10));
}

}  // namespace

void lockstep_inputs(uint32_t seed, int frame, uint16_t& in0, uint16_t& in1) {
    if (seed == 0) {
        scripted_inputs(frame, in0, in1);
        return;
    }
    // A new pair of words every 4 frames; the test switch (in0 bit 10) is
    // left alone so the program under test stays in its normal mode.
    uint32_t x = seed * 0x9E3779B9u + uint32_t(frame / 4) * 0x85EBCA6Bu + 0x165667B1u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    in0 = uint16_t(x & 0x1FF);
    in1 = uint16_t((x >> 16) & 0x3FF);
}

LockstepResult lockstep_run(const PageFn* pages, int frames, uint32_t seed) {
    LockstepResult result;
    setenv("NO_RENDER", "1", 1);
    checked_pages = pages;
    Run ref, chk;
    Coverage coverage;
    for (int frame = 0; frame < frames; frame++) {
        uint8_t* start = nullptr;
        const uint64_t size = core_save_state(&start);
        if (size == 0) {
            result.diverged = true;
            result.report = "lockstep: the machine state could not be saved\n";
            break;
        }
        lockstep_inputs(seed, frame, core_input_words[0], core_input_words[1]);
        // Both runs start from the state as restored, so anything the stream
        // does not hold is the same for both.
        core_load_state(start, size);
        run_frame(chk, true);
        core_load_state(start, size);
        run_frame(ref, false);
        std::free(start);
        std::string diff = compare_frames(frame, ref, chk);
        if (!diff.empty()) {
            result.diverged = true;
            result.report = diff;
            break;
        }
        coverage.add_frame(ref, chk);
        result.frames_equal++;
    }
    result.executed = coverage.count(1);
    result.native = coverage.count(2);
    for (int i = 0; i < PAGE_TABLE_SIZE; i++) page_table[i] = nullptr;
    checked_pages = nullptr;
    return result;
}

void lockstep_reset() {
    core_eeprom_factory_reset();
    std::memset(cpu68k.d, 0, sizeof cpu68k.d);
    std::memset(cpu68k.a, 0, sizeof cpu68k.a);
    core_reset();
    int32_t drain[4096];
    while (core_audio_read(drain, 4096) > 0) {
    }
}

bool lockstep_open(char** args, int& frame_count, uint32_t& seed_value) {
    const char* frames = args[1];
    const char* seed = args[2];
    char* end = nullptr;
    const long n = std::strtol(frames, &end, 10);
    if (*end || n < 1 || n > 10000000) {
        std::fprintf(stderr, "lockstep: bad frame count '%s'\n", frames);
        return false;
    }
    const unsigned long v = std::strtoul(seed, &end, 10);
    if (*end || !*seed || seed[0] == '-' || v > 0xFFFFFFFFul) {
        std::fprintf(stderr, "lockstep: bad seed '%s'\n", seed);
        return false;
    }
    if (core_load_romset(args[0]) != 1) {
        std::fprintf(stderr, "lockstep: %s: %s\n", args[0], core_last_error());
        return false;
    }
    frame_count = int(n);
    seed_value = uint32_t(v);
    return true;
}
