// The AVX kernel classes without AVX2 exist for processors that lack the
// wider instruction sets, so their object files must not contain a single
// instruction of them: DVNAVX (vector/avx) no AVX2, FMA or AVX-512
// instruction, DVNAVXFMA (vector/avxfma) no AVX2 or AVX-512 instruction. The
// test disassembles the library archive with objdump and classifies every
// instruction of those members; the same classifier must find the wider
// instructions that the AVX2 and AVX-512 classes do use, and a table of
// single lines pins down each rule. Their weak symbols are checked too: no
// inline code that another class could provide at link time.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

enum Extension : unsigned
{
    kNone = 0,
    kAVX2 = 1,
    kFMA = 2,
    kAVX512 = 4,
};

// What wider extension one disassembled instruction needs: raw bytes as
// objdump prints them ("c5 fc 58 c1") and the instruction text ("vaddps
// %ymm1,%ymm0,%ymm0").
unsigned classify(const std::string& bytes, const std::string& text)
{
    std::istringstream b(bytes);
    std::string first;
    // Address-size and segment prefixes may stand before an EVEX prefix.
    while (b >> first && (first == "67" || first == "26" || first == "2e" || first == "36" || first == "3e" ||
                          first == "64" || first == "65"))
    {
    }
    std::istringstream t(text);
    std::string mnemonic, operands;
    t >> mnemonic;
    std::getline(t, operands);

    unsigned found = kNone;
    // AVX-512: the EVEX prefix (0x62 is nothing else in 64-bit code), 512-bit
    // or upper-16 registers, mask registers and their instructions.
    static const std::regex evexRegs(R"(%zmm|%[xy]mm(1[6-9]|2[0-9]|3[01])\b|%k[0-7]\b|\{1to)");
    static const std::regex maskOps(R"(^k(mov|and|andn|or|xor|xnor|not|shift|test|ortest|add|unpck)[bwdq]?)");
    if (first == "62" || std::regex_search(operands, evexRegs) || std::regex_search(mnemonic, maskOps))
        found |= kAVX512;
    // FMA3 (and FMA4): every fused multiply-add mnemonic.
    static const std::regex fma(R"(^vfn?m(add|sub)|^vfmaddsub|^vfmsubadd)");
    if (std::regex_search(mnemonic, fma))
        found |= kFMA;
    // AVX2: instructions that exist only there, register-source broadcasts,
    // and integer (vp...) operations on 256-bit registers; AVX itself has
    // only vptest, vpermilps/pd and vperm2f128 of that form.
    static const std::regex avx2Only(
        R"(^(vpbroadcast|vbroadcasti128|vinserti128|vextracti128|vperm2i128|vpermd|vpermq|vpermps|vpermpd|vpgather|vgather|vpmaskmov|vpsllv|vpsrlv|vpsrav|vpblendd))");
    static const std::regex avxIntOnYmm(R"(^(vptest|vpermilps|vpermilpd|vperm2f128)$)");
    const bool ymm = operands.find("%ymm") != std::string::npos;
    if (std::regex_search(mnemonic, avx2Only))
        found |= kAVX2;
    else if ((mnemonic == "vbroadcastss" || mnemonic == "vbroadcastsd") && operands.find("%xmm") != std::string::npos &&
             operands.find("(") == std::string::npos)
        found |= kAVX2;
    else if (ymm && mnemonic.rfind("vp", 0) == 0 && !std::regex_match(mnemonic, avxIntOnYmm))
        found |= kAVX2;
    else if (ymm && (mnemonic == "vmovntdqa" || mnemonic == "vmpsadbw"))
        found |= kAVX2;
    return found;
}

struct Finding
{
    std::string member;
    std::string line;
};

// Every instruction of the archive members whose names start with `prefix`
// ("avx_" for vector/avx, ...) that needs one of the extensions in `mask`.
std::vector<Finding> scanArchive(const std::string& prefix, unsigned mask, std::set<std::string>* members)
{
    std::vector<Finding> findings;
    const std::string command = std::string(DVN_OBJDUMP) + " -d --no-addresses \"" + DVN_VECTOR_ARCHIVE + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr)
        return findings;
    std::string member;
    bool inMember = false;
    char buffer[4096];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        line.assign(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const auto format = line.find(":     file format");
        if (format != std::string::npos)
        {
            member = line.substr(0, format);
            inMember = member.rfind(prefix, 0) == 0;
            if (inMember && members)
                members->insert(member);
            continue;
        }
        if (!inMember)
            continue;
        // "\t<bytes>\t<instruction>" (continuation lines of long encodings
        // hold bytes only).
        const auto t1 = line.find('\t');
        if (t1 == std::string::npos)
            continue;
        const auto t2 = line.find('\t', t1 + 1);
        if (t2 == std::string::npos)
            continue;
        const std::string bytes = line.substr(t1 + 1, t2 - t1 - 1);
        const std::string text = line.substr(t2 + 1);
        if (classify(bytes, text) & mask)
            findings.push_back({member, text});
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return findings;
}

std::string describe(const std::vector<Finding>& f)
{
    std::ostringstream o;
    for (std::size_t i = 0; i < f.size() && i < 20; ++i)
        o << f[i].member << ": " << f[i].line << "\n";
    if (f.size() > 20)
        o << "... " << f.size() - 20 << " more\n";
    return o.str();
}

TEST(InstructionSets, ClassifierRules)
{
    struct Case
    {
        const char* bytes;
        const char* text;
        unsigned want;
    };
    const Case cases[] = {
        // AVX: floating point on 256 bits, integer on 128 bits, the few
        // integer-named AVX forms on ymm, memory broadcasts.
        {"c5 fc 58 c1", "vaddps %ymm1,%ymm0,%ymm0", kNone},
        {"c5 f9 fe c1", "vpaddd %xmm1,%xmm0,%xmm0", kNone},
        {"c4 e2 79 40 c1", "vpmulld %xmm1,%xmm0,%xmm0", kNone},
        {"c4 e3 7d 06 c0 01", "vperm2f128 $0x1,%ymm0,%ymm0,%ymm0", kNone},
        {"c4 e3 7d 04 c0 1b", "vpermilps $0x1b,%ymm0,%ymm0", kNone},
        {"c4 e2 7d 17 c1", "vptest %ymm1,%ymm0", kNone},
        {"c4 e2 7d 18 07", "vbroadcastss (%rdi),%ymm0", kNone},
        {"c4 e3 7d 19 c1 01", "vextractf128 $0x1,%ymm0,%xmm1", kNone},
        {"c5 fe 6f 07", "vmovdqu (%rdi),%ymm0", kNone},
        {"c5 fe 5b c0", "vcvttps2dq %ymm0,%ymm0", kNone},
        // AVX2.
        {"c5 fd fe c1", "vpaddd %ymm1,%ymm0,%ymm0", kAVX2},
        {"c5 fd db c1", "vpand %ymm1,%ymm0,%ymm0", kAVX2},
        {"c4 e2 75 36 c0", "vpermd %ymm0,%ymm1,%ymm0", kAVX2},
        {"c4 e2 75 16 c0", "vpermps %ymm0,%ymm1,%ymm0", kAVX2},
        {"c4 e3 fd 01 c0 1b", "vpermpd $0x1b,%ymm0,%ymm0", kAVX2},
        {"c4 e2 79 58 c0", "vpbroadcastd %xmm0,%xmm0", kAVX2},
        {"c4 e2 7d 18 c0", "vbroadcastss %xmm0,%ymm0", kAVX2},
        {"c4 e2 7d 19 c0", "vbroadcastsd %xmm0,%ymm0", kAVX2},
        {"c4 e2 6d 92 04 88", "vgatherdps %ymm2,(%rax,%ymm1,4),%ymm0", kAVX2},
        {"c4 e3 7d 38 c1 01", "vinserti128 $0x1,%xmm1,%ymm0,%ymm0", kAVX2},
        {"c4 e3 7d 39 c1 01", "vextracti128 $0x1,%ymm0,%xmm1", kAVX2},
        {"c4 e2 79 47 c1", "vpsllvd %xmm1,%xmm0,%xmm0", kAVX2},
        // FMA.
        {"c4 e2 71 a8 c2", "vfmadd213ps %ymm2,%ymm1,%ymm0", kFMA},
        {"c4 e2 f1 bc c2", "vfnmadd231pd %ymm2,%ymm1,%ymm0", kFMA},
        {"c4 e2 71 b9 c2", "vfmadd231ss %xmm2,%xmm1,%xmm0", kFMA},
        {"c4 e2 71 a6 c2", "vfmaddsub213ps %ymm2,%ymm1,%ymm0", kFMA},
        // AVX-512: EVEX encodings (also of xmm forms), zmm, masks.
        {"62 f1 7c 48 58 c1", "vaddps %zmm1,%zmm0,%zmm0", kAVX512},
        {"62 f1 7c 08 58 c1", "vaddps %xmm1,%xmm0,%xmm0", kAVX512},
        {"c5 f8 92 c8", "kmovw %eax,%k1", kAVX512},
        {"62 e1 7c 28 58 c1", "vaddps %ymm17,%ymm0,%ymm16", kAVX512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.bytes, c.text), c.want) << c.text;
}

// The classifier finds what the wider classes are built from: the check
// below is only as good as this.
TEST(InstructionSets, WiderClassesAreRecognised)
{
    std::set<std::string> members;
    const auto avx2 = scanArchive("avx2_", kAVX2, &members);
    const auto fma = scanArchive("avx2_", kFMA, nullptr);
    const auto avx512 = scanArchive("avx512_", kAVX512, &members);
    EXPECT_FALSE(avx2.empty());
    EXPECT_FALSE(fma.empty());
    EXPECT_FALSE(avx512.empty());
    EXPECT_GE(members.size(), 2u);
}

TEST(InstructionSets, AVXClassHasNoAVX2FMAOrAVX512Instruction)
{
    std::set<std::string> members;
    const auto found = scanArchive("avx_", kAVX2 | kFMA | kAVX512, &members);
    EXPECT_GE(members.size(), 6u) << "the archive should hold the class's six objects";
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST(InstructionSets, AVXFMAClassHasNoAVX2OrAVX512Instruction)
{
    std::set<std::string> members;
    const auto found = scanArchive("avxfma_", kAVX2 | kAVX512, &members);
    EXPECT_GE(members.size(), 6u);
    EXPECT_TRUE(found.empty()) << describe(found);
    // It does fuse.
    EXPECT_FALSE(scanArchive("avxfma_", kFMA, nullptr).empty());
}

// Weak code symbols (inline functions, template instances) that a class's
// objects define: the linker keeps one copy of each across the program, so
// any such symbol outside the class's own namespace or members could end up
// compiled with another class's flags. Only class data (vtables, type
// information) may be shared.
std::vector<std::string> sharedWeakCode(const std::string& prefix, const std::string& ownNamespace,
                                        const std::string& ownClass)
{
    std::vector<std::string> shared;
    const std::string command = std::string(DVN_NM) + " -C --defined-only \"" + DVN_VECTOR_ARCHIVE + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr)
        return shared;
    bool inMember = false;
    int members = 0;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line.size() > 2 && line.compare(line.size() - 3, 3, ".o:") == 0)
        {
            inMember = line.rfind(prefix, 0) == 0;
            members += inMember ? 1 : 0;
            continue;
        }
        // "<address> <type> <name>"
        if (!inMember || line.size() < 20 || line[16] != ' ' || line[18] != ' ')
            continue;
        const char type = line[17];
        const std::string name = line.substr(19);
        if (type != 'W' && type != 'w' && type != 'u' && type != 'V' && type != 'v')
            continue;
        if (name.find(ownNamespace + "::") != std::string::npos || name.rfind(ownClass + "::", 0) == 0)
            continue;
        if (name.rfind("vtable for ", 0) == 0 || name.rfind("typeinfo for ", 0) == 0 ||
            name.rfind("typeinfo name for ", 0) == 0)
            continue;
        // The compiler's reference to the exception personality routine
        // (data, not code; the sanitizers' cleanups add it to every object).
        if (name == "DW.ref.__gxx_personality_v0")
            continue;
        shared.push_back(line);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    EXPECT_GE(members, 6) << prefix;
    return shared;
}

TEST(InstructionSets, AVXClassesShareNoInlineCode)
{
    const struct
    {
        const char* prefix;
        const char* ns;
        const char* cls;
    } classes[] = {{"avx_", "dvn_avx_detail", "DVNAVX"}, {"avxfma_", "dvn_avxfma_detail", "DVNAVXFMA"}};
    for (const auto& c : classes)
    {
        const auto shared = sharedWeakCode(c.prefix, c.ns, c.cls);
        std::ostringstream o;
        for (const auto& l : shared)
            o << l << "\n";
        EXPECT_TRUE(shared.empty()) << c.cls << " objects define weak code outside their own names:\n" << o.str();
    }
}

} // namespace
