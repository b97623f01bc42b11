// Build-time tool: turns one file into a C++ source that defines its bytes.
//
//   zb_embed <input> <output.cpp> <namespace> <name>
//
// The output defines, inside the namespace,
//   extern const unsigned char <name>[];      the bytes, then one extra 0
//   extern const std::size_t <name>_size;     the byte count without that 0
// so a text file can also be used as a C string.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool is_identifier(const char* s, bool allow_colons) {
    if (!*s) return false;
    for (const char* p = s; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        (c >= '0' && c <= '9' && p != s) || (allow_colons && c == ':');
        if (!ok) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <input> <output.cpp> <namespace> <name>\n", argv[0]);
        return 2;
    }
    const char* in_path = argv[1];
    const char* out_path = argv[2];
    if (!is_identifier(argv[3], true) || !is_identifier(argv[4], false)) {
        std::fprintf(stderr, "zb_embed: bad namespace or name\n");
        return 2;
    }

    std::FILE* in = std::fopen(in_path, "rb");
    if (!in) {
        std::fprintf(stderr, "zb_embed: cannot open %s\n", in_path);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.insert(data.end(), buf, buf + n);
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error) {
        std::fprintf(stderr, "zb_embed: cannot read %s\n", in_path);
        return 1;
    }

    // Write beside the target and move into place, so an interrupted build
    // never leaves a half-written source that looks up to date.
    const std::string tmp_path = std::string(out_path) + ".tmp";
    std::FILE* out = std::fopen(tmp_path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "zb_embed: cannot create %s\n", tmp_path.c_str());
        return 1;
    }
    std::string text;
    text.reserve(data.size() * 5 + 256);
    text += "// Generated from ";
    text += in_path;
    text += " at build time.\n#include <cstddef>\n\nnamespace ";
    text += argv[3];
    text += " {\n\nextern const unsigned char ";
    text += argv[4];
    text += "[];\nextern const std::size_t ";
    text += argv[4];
    text += "_size;\n\nalignas(16) const unsigned char ";
    text += argv[4];
    text += "[] = {\n";
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        text += "0x";
        text += hex[data[i] >> 4];
        text += hex[data[i] & 15];
        text += (i % 16 == 15) ? ",\n" : ",";
    }
    text += "0x00\n};\n\nconst std::size_t ";
    text += argv[4];
    text += "_size = ";
    text += std::to_string(data.size());
    text += ";\n\n}  // namespace ";
    text += argv[3];
    text += "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed || std::rename(tmp_path.c_str(), out_path) != 0) {
        std::remove(tmp_path.c_str());
        std::fprintf(stderr, "zb_embed: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}
