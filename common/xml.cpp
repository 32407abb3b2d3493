#include "common/xml.h"

#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using DocPtr = std::shared_ptr<const pugi::xml_document>;

struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

QString fromUtf8(const char* s)
{
    return QString::fromUtf8(s);
}

bool isCharacterData(pugi::xml_node_type t)
{
    return t == pugi::node_pcdata || t == pugi::node_cdata;
}

// The node after n in document order among the descendants of root; null after the last.
// Walked without recursion: answers can nest deeper than a stack likes.
pugi::xml_node nextBelow(pugi::xml_node n, const pugi::xml_node& root)
{
    if (pugi::xml_node child = n.first_child())
        return child;
    while (n && n != root && !n.next_sibling())
        n = n.parent();
    if (!n || n == root)
        return pugi::xml_node();
    return n.next_sibling();
}

void appendText(const pugi::xml_node& root, std::string& out)
{
    const pugi::xml_node_type t = root.type();
    if (t != pugi::node_element && t != pugi::node_document) {
        out += root.value();
        return;
    }
    for (pugi::xml_node n = root.first_child(); n; n = nextBelow(n, root))
        if (isCharacterData(n.type()))
            out += n.value();
}

// Character data of the node and all its descendants; "" for a null node.
QString nodeText(const pugi::xml_node& node)
{
    // Most elements hold a single piece of text; it converts without a copy in between. (Only
    // elements have character data for children once a document is loaded; every call below
    // goes into the parser library, and answers ask this thousands of times a page.)
    const pugi::xml_node first = node.first_child();
    if (isCharacterData(first.type()) && !first.next_sibling())
        return fromUtf8(first.value());
    if (!node)
        return QString();
    std::string out;
    appendText(node, out);
    return QString::fromStdString(out);
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Whether two element names are the same; names are short, so a plain loop beats a call.
bool sameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A name's hash for finding the paths' steps: its first six bytes only, mixed by shifts and
// adds. Every child's name is hashed, and a full hash's multiply per byte cost more than the
// rest of the walk; names that share a start are told apart by comparing them.
quint32 nameHash(const char* name)
{
    quint32 h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p && p < reinterpret_cast<const unsigned char*>(name) + 6; ++p)
        h = (h << 5) + h + *p;
    return h;
}

// "a/b/c" of plain element names (a prefix allowed): such paths are walked directly.
bool splitChildPath(std::string_view path, std::vector<std::string_view>& steps)
{
    steps.clear();
    std::string_view rest(path);
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (step.empty() || !isNameStart(step.front()) || step.find("::") != std::string_view::npos)
            return false;
        for (char c : step)
            if (!isNameChar(c))
                return false;
        steps.push_back(step);
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

// The children named as the step are found by the parser library's own search, which skips
// the other siblings without a call per node; only elements count.
void collectChildPath(const pugi::xml_node& from, const std::vector<std::string>& steps, size_t depth,
                      std::vector<pugi::xpath_node>& out)
{
    const char* name = steps[depth].c_str();
    for (pugi::xml_node c = from.child(name); c; c = c.next_sibling(name)) {
        if (c.type() != pugi::node_element)
            continue;
        if (depth + 1 == steps.size())
            out.emplace_back(c);
        else
            collectChildPath(c, steps, depth + 1, out);
    }
}

// The first element, in document order, that the child path reaches from the node.
pugi::xml_node firstOnChildPath(const pugi::xml_node& from, const std::vector<std::string>& steps, size_t depth)
{
    const char* name = steps[depth].c_str();
    for (pugi::xml_node c = from.child(name); c; c = c.next_sibling(name)) {
        if (c.type() != pugi::node_element)
            continue;
        if (depth + 1 == steps.size())
            return c;
        if (const pugi::xml_node found = firstOnChildPath(c, steps, depth + 1))
            return found;
    }
    return pugi::xml_node();
}

// A path as the selections use it: split into steps when it is a plain child path, else the
// compiled XPath query (null for a text that does not compile as a node-set expression).
struct CompiledPath {
    std::vector<std::string> steps;  // empty for an XPath expression
    std::unique_ptr<pugi::xpath_query> query;
};

// Compiled paths by their text. Answer parsers select the same few paths for every item of
// a page, so each is split or compiled once per thread.
const CompiledPath& compiledPath(const QString& path)
{
    // In front of the cache, the paths seen by the address of their characters: the parsers
    // pass the same literals again and again, and hashing their text each time cost more
    // than the selection. An entry keeps its text alive, so no other text can come to stand
    // at that address while it is there. Open addressing, emptied when half full.
    struct Seen {
        QString path;
        std::shared_ptr<const CompiledPath> compiled;
    };
    constexpr size_t kSeen = 256;
    thread_local std::array<Seen, kSeen> seen;
    thread_local size_t seenCount = 0;
    size_t at = size_t((quint64(quintptr(path.constData())) * 0x9E3779B97F4A7C15ULL) >> 56) % kSeen;
    for (; seen[at].compiled; at = (at + 1) % kSeen)
        if (seen[at].path.constData() == path.constData() && seen[at].path.size() == path.size())
            return *seen[at].compiled;
    if (seenCount >= kSeen / 2) {
        seen.fill(Seen{});
        seenCount = 0;
    }
    Seen& slot = seen[at];
    ++seenCount;

    thread_local QHash<QString, std::shared_ptr<const CompiledPath>> cache;
    const auto found = cache.constFind(path);
    if (found != cache.cend()) {
        slot = Seen{path, found.value()};
        return *found.value();
    }
    auto compiled = std::make_shared<CompiledPath>();
    const std::string utf8 = path.toStdString();
    std::vector<std::string_view> steps;
    if (splitChildPath(utf8, steps)) {
        compiled->steps.assign(steps.begin(), steps.end());
    } else {
        try {
            auto q = std::make_unique<pugi::xpath_query>(utf8.c_str());
            if (q->return_type() == pugi::xpath_type_node_set)
                compiled->query = std::move(q);
        } catch (const std::exception&) {
            // An expression that is no node-set path selects nothing.
        }
    }
    // Only a new text clears the cache, and no caller holds an entry across the next lookup.
    if (cache.size() > 512)
        cache.clear();
    slot = Seen{path, compiled};
    return **cache.insert(path, std::move(compiled));
}

std::vector<pugi::xpath_node> selectAll(const pugi::xml_node& node, const QString& path)
{
    std::vector<pugi::xpath_node> out;
    if (!node || path.isEmpty())
        return out;
    const CompiledPath& compiled = compiledPath(path);
    if (!compiled.steps.empty()) {
        collectChildPath(node, compiled.steps, 0, out);
        return out;
    }
    if (!compiled.query)
        return out;
    try {
        pugi::xpath_node_set set = compiled.query->evaluate_node_set(pugi::xpath_node(node));
        set.sort();
        out.assign(set.begin(), set.end());
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

pugi::xpath_node selectFirst(const pugi::xml_node& node, const QString& path)
{
    if (!node || path.isEmpty())
        return pugi::xpath_node();
    const CompiledPath& compiled = compiledPath(path);
    if (!compiled.steps.empty())
        return pugi::xpath_node(firstOnChildPath(node, compiled.steps, 0));
    if (!compiled.query)
        return pugi::xpath_node();
    try {
        return compiled.query->evaluate_node(pugi::xpath_node(node));
    } catch (const std::exception&) {
        return pugi::xpath_node();
    }
}

// ---- well-formedness beyond the parser ------------------------------------------------------
// pugixml keeps a lone "&", an unknown entity or a repeated attribute as they stand; a
// conforming parser refuses such a document, and so do we. The scan runs over a text the
// parser has accepted, so its markup is known to be sound.

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isXmlNameStart(char c)
{
    return isNameStart(c) || c == ':';
}

bool isXmlChar(quint32 u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)
        || (u >= 0x10000 && u <= 0x10FFFF);
}

// The position of the first byte that starts a character XML forbids: a control character
// other than tab and line ends, or U+FFFE/U+FFFF; npos when there is none. Blocks are tested
// whole first, a test the compiler turns into vector instructions, since a page of answer
// text has none.
size_t firstForbiddenByte(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    const auto forbiddenAt = [p, n](size_t i) {
        const unsigned char c = p[i];
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            || (c == 0xEF && i + 2 < n && p[i + 1] == 0xBF && (p[i + 2] & 0xFE) == 0xBE);
    };
    // The block test in vectors of 16 bytes whose lanes are only gathered once a block: a
    // byte-wide sum of every 16 bytes cost more than the parse's own pass over the text.
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr size_t kBlock = 64;
    size_t block = 0;
    for (; block + kBlock <= n; block += kBlock) {
        Bytes suspectLanes = {};
        for (size_t i = 0; i < kBlock; i += sizeof(Bytes)) {
            Bytes v;
            std::memcpy(&v, p + block + i, sizeof v);
            suspectLanes |= Bytes((v < 0x20) & (v != '\t') & (v != '\n') & (v != '\r')) | Bytes(v == 0xEF);
        }
        quint64 halves[2];
        std::memcpy(halves, &suspectLanes, sizeof halves);
        if (halves[0] | halves[1])
            for (size_t i = block; i < block + kBlock; ++i)
                if (forbiddenAt(i))
                    return i;
    }
    for (size_t i = block; i < n; ++i)
        if (forbiddenAt(i))
            return i;
    return std::string_view::npos;
}

struct WellFormedScan {
    std::string_view s;
    std::vector<std::string_view> entities;  // declared in the internal subset
    QString reason;
    size_t at = 0;

    bool fail(const char* why, size_t where)
    {
        reason = QString::fromUtf8(why);
        at = where;
        return false;
    }

    size_t skipPast(size_t from, std::string_view end) const
    {
        const size_t found = s.find(end, from);
        return found == std::string_view::npos ? s.size() : found + end.size();
    }

    // A reference at i ("&..."); i moves behind it.
    bool reference(size_t& i)
    {
        const size_t start = i;
        size_t j = i + 1;
        if (j < s.size() && s[j] == '#') {
            ++j;
            const bool hex = j < s.size() && s[j] == 'x';
            if (hex)
                ++j;
            quint64 value = 0;
            const size_t digits = j;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0)
                    break;
                if (value <= 0x10FFFF)
                    value = value * (hex ? 16 : 10) + quint64(d);
            }
            if (j == digits || j >= s.size() || s[j] != ';')
                return fail("A semi colon character was expected.", start);
            if (!isXmlChar(quint32(qMin<quint64>(value, 0x110000))))
                return fail("Invalid unicode character.", start);
            i = j + 1;
            return true;
        }
        if (j >= s.size() || !isXmlNameStart(s[j]))
            return fail(j < s.size() && isXmlSpace(s[j]) ? "Whitespace is not allowed at this location."
                                                         : "A name was started with an invalid character.",
                        start);
        while (j < s.size() && isNameChar(s[j]))
            ++j;
        if (j >= s.size() || s[j] != ';')
            return fail("A semi colon character was expected.", start);
        const std::string_view name = s.substr(start + 1, j - start - 1);
        static const std::string_view predefined[] = {"lt", "gt", "amp", "quot", "apos"};
        bool known = false;
        for (const std::string_view p : predefined)
            known = known || p == name;
        for (const std::string_view e : entities)
            known = known || e == name;
        if (!known) {
            reason = QStringLiteral("Reference to undefined entity '")
                + QString::fromUtf8(name.data(), qsizetype(name.size())) + QStringLiteral("'.");
            at = start;
            return false;
        }
        i = j + 1;
        return true;
    }

    // Position behind the markup declaration at i ("<!ELEMENT ...>", "<!ENTITY ...>"), quoted
    // literals skipped; s.size() when it does not end.
    size_t declarationEnd(size_t i) const
    {
        char quote = 0;
        for (size_t j = i + 2; j < s.size(); ++j) {
            if (quote) {
                if (s[j] == quote)
                    quote = 0;
            } else if (s[j] == '"' || s[j] == '\'') {
                quote = s[j];
            } else if (s[j] == '>') {
                return j + 1;
            }
        }
        return s.size();
    }

    // Whether a markup declaration of the internal subset starts at i: conditional sections
    // and other keywords belong to external DTDs only.
    bool isDeclaration(size_t i) const
    {
        for (const std::string_view keyword : {"<!ELEMENT", "<!ATTLIST", "<!ENTITY", "<!NOTATION"})
            if (s.substr(i, keyword.size()) == keyword && i + keyword.size() < s.size()
                && isXmlSpace(s[i + keyword.size()]))
                return true;
        return false;
    }

    // The document type declaration at i, its internal subset walked declaration by
    // declaration; notes the entities it declares. Anything else in the subset, or a subset
    // that does not end, makes the document no document.
    bool doctype(size_t& i)
    {
        const size_t start = i;
        char quote = 0;
        // The declaration names the root element first; markup before its internal subset
        // is no declaration, and the parser would read it otherwise than this scan.
        size_t j = i + 9;
        while (j < s.size() && isXmlSpace(s[j]))
            ++j;
        if (j >= s.size() || !isNameStart(s[j]))
            return fail("Invalid syntax for a DTD declaration.", j);
        for (; j < s.size(); ++j) {
            const char c = s[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                return fail("Invalid syntax for a DTD declaration.", j);
            } else if (c == '>') {
                i = j + 1;
                return true;
            } else if (c == '[') {
                break;
            }
        }
        if (j >= s.size())
            return fail("Unexpected end of input.", start);
        for (++j; j < s.size();) {
            const char c = s[j];
            if (isXmlSpace(c)) {
                ++j;
            } else if (c == ']') {
                for (++j; j < s.size() && isXmlSpace(s[j]); ++j) {
                }
                if (j >= s.size() || s[j] != '>')
                    return fail("Invalid syntax for a DTD declaration.", j);
                i = j + 1;
                return true;
            } else if (s.substr(j, 4) == "<!--") {
                j = skipPast(j + 4, "-->");
            } else if (s.substr(j, 2) == "<?") {
                j = skipPast(j + 2, "?>");
            } else if (s.substr(j, 2) == "<!") {
                if (!isDeclaration(j))
                    return fail("Invalid syntax for a DTD declaration.", j);
                if (s.substr(j, 8) == "<!ENTITY") {
                    size_t k = j + 8;
                    while (k < s.size() && isXmlSpace(s[k]))
                        ++k;
                    const size_t nameStart = k;
                    while (k < s.size() && isNameChar(s[k]))
                        ++k;
                    if (k > nameStart)
                        entities.push_back(s.substr(nameStart, k - nameStart));
                }
                j = declarationEnd(j);
            } else if (c == '%') {
                size_t k = j + 1;
                while (k < s.size() && isNameChar(s[k]))
                    ++k;
                if (k == j + 1 || k >= s.size() || s[k] != ';')
                    return fail("Invalid syntax for a DTD declaration.", j);
                j = k + 1;
            } else {
                return fail("Invalid syntax for a DTD declaration.", j);
            }
        }
        return fail("Unexpected end of input.", start);
    }

    // A start tag at i; i moves behind it.
    bool startTag(size_t& i)
    {
        size_t j = i + 1;
        while (j < s.size() && !isXmlSpace(s[j]) && s[j] != '/' && s[j] != '>')
            ++j;
        std::vector<std::string_view> names;
        for (;;) {
            while (j < s.size() && isXmlSpace(s[j]))
                ++j;
            if (j >= s.size() || s[j] == '>' || s[j] == '/')
                break;
            const size_t nameStart = j;
            while (j < s.size() && !isXmlSpace(s[j]) && s[j] != '=')
                ++j;
            const std::string_view name = s.substr(nameStart, j - nameStart);
            for (const std::string_view n : names)
                if (n == name)
                    return fail("Duplicate attribute.", nameStart);
            names.push_back(name);
            while (j < s.size() && s[j] != '"' && s[j] != '\'')
                ++j;
            if (j >= s.size())
                break;
            const char quote = s[j++];
            while (j < s.size() && s[j] != quote) {
                if (s[j] == '&') {
                    if (!reference(j))
                        return false;
                } else {
                    ++j;
                }
            }
            ++j;
        }
        i = skipPast(j, ">");
        return true;
    }

    // Control characters other than tab and line ends, and U+FFFE/U+FFFF, are no XML
    // characters anywhere in a document, not even written as raw bytes.
    bool characters()
    {
        const size_t bad = firstForbiddenByte(s);
        return bad == std::string_view::npos || fail("An invalid character was found in text content.", bad);
    }

    // The markup of a text that holds nothing but elements, character data and an opening
    // declaration (no comment, CDATA section, processing instruction or document type
    // declaration), and no element with a second attribute: every "&" in it outside the
    // declaration stands in character data or an attribute value, and no attribute can be
    // named twice, so checking those references is the whole scan. Answers are such texts.
    // Unset when the text holds more, and the full scan must read it.
    std::optional<bool> plainMarkup()
    {
        const size_t declarationEnd = s.substr(0, 2) == "<?" ? skipPast(2, "?>") : 0;
        const bool more = anyByte('!', 1, [this](size_t p) { return s[p - 1] == '<'; })
            || anyByte('?', 1, [this](size_t p) { return p > 1 && s[p - 1] == '<'; })
            || anyByte('=', declarationEnd, [this](size_t p) { return secondAttribute(p); });
        if (more)
            return std::nullopt;
        for (size_t p = declarationEnd; (p = find('&', p)) != std::string_view::npos;)
            if (!reference(p))
                return false;
        return true;
    }

    size_t find(char c, size_t from) const
    {
        if (from >= s.size())
            return std::string_view::npos;
        const void* hit = std::memchr(s.data() + from, c, s.size() - from);
        return hit ? size_t(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
    }

    // Whether one of the positions of c from the given one passes the test.
    template <typename Test>
    bool anyByte(char c, size_t from, Test test) const
    {
        for (size_t p = from; (p = find(c, p)) != std::string_view::npos; ++p)
            if (test(p))
                return true;
        return false;
    }

    // Whether the "=" at p may follow the name of a second attribute of a tag: a quote,
    // white space, a name, maybe white space. The parser takes a further attribute only so,
    // so where no "=" looks like this, no tag has two.
    bool secondAttribute(size_t p) const
    {
        const auto isName = [](char c) { return !isXmlSpace(c) && c != '"' && c != '\'' && c != '=' && c != '<' && c != '>'; };
        while (p > 0 && isXmlSpace(s[p - 1]))
            --p;
        const size_t nameEnd = p;
        while (p > 0 && isName(s[p - 1]))
            --p;
        if (p == nameEnd || p == 0 || !isXmlSpace(s[p - 1]))
            return false;
        while (p > 0 && isXmlSpace(s[p - 1]))
            --p;
        return p > 0 && (s[p - 1] == '"' || s[p - 1] == '\'');
    }

    bool run()
    {
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '&') {
                if (!reference(i))
                    return false;
            } else if (c != '<') {
                ++i;
            } else if (s.substr(i, 4) == "<!--") {
                i = skipPast(i + 4, "-->");
            } else if (s.substr(i, 9) == "<![CDATA[") {
                i = skipPast(i + 9, "]]>");
            } else if (s.substr(i, 2) == "<?") {
                i = skipPast(i + 2, "?>");
            } else if (s.substr(i, 2) == "<!") {
                // Nothing but the document type declaration starts so outside comments and
                // CDATA sections.
                if (s.substr(i, 9) != "<!DOCTYPE" || i + 9 >= s.size() || !isXmlSpace(s[i + 9]))
                    return fail("Invalid syntax for a DTD declaration.", i);
                if (!doctype(i))
                    return false;
            } else if (s.substr(i, 2) == "</") {
                i = skipPast(i + 2, ">");
            } else if (!startTag(i)) {
                return false;
            }
        }
        return true;
    }
};

// Whether a decoded value holds a character XML forbids (a control character other than tab
// and line ends, or U+FFFE/U+FFFF), however it was written.
bool holdsForbiddenCharacter(const char* utf8)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if ((*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r')
            || (p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))
            return true;
    }
    return false;
}

// What a node itself shows to be no well-formed document: a value holding a forbidden
// character, or an element naming an attribute twice. "" when it is sound.
const char* nodeFault(const pugi::xml_node& n)
{
    if (holdsForbiddenCharacter(n.value()))
        return "Invalid unicode character.";
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        if (holdsForbiddenCharacter(a.value()))
            return "Invalid unicode character.";
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
            if (std::strcmp(a.name(), b.name()) == 0)
                return "Duplicate attribute.";
    }
    return "";
}

// The first node of the tree that shows a fault. The text scan finds these where it sees
// them; this catches any that a declaration it reads differently from the parser would
// hide. Gives the reason and the node, or "" when the tree is sound.
const char* treeFault(const pugi::xml_node& root, pugi::xml_node& at)
{
    for (pugi::xml_node n = root.first_child(); n;) {
        at = n;
        if (const char* fault = nodeFault(n); *fault)
            return fault;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != root)
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    return "";
}

// The 1-based position in the text of the character at a byte offset of its UTF-8 form. An
// offset inside a character's byte sequence points at that character, and no position lies
// past the text's last character.
qint64 characterPosition(std::string_view utf8, qint64 offset, qsizetype textSize)
{
    offset = qBound<qint64>(0, offset, qint64(utf8.size()));
    while (offset > 0 && offset < qint64(utf8.size()) && (static_cast<unsigned char>(utf8[size_t(offset)]) & 0xC0) == 0x80)
        --offset;
    const qint64 position = QString::fromUtf8(utf8.data(), offset).size() + 1;
    return textSize > 0 ? qMin<qint64>(position, textSize) : position;
}

// Buffers up to this size are kept from one load to the next.
constexpr qsizetype kKeptBufferBytes = 4 * 1024 * 1024;

// The text in UTF-8, byte for byte as QString::toUtf8 writes it, in a buffer kept for the
// next load: a fresh block of three bytes per character for every page cost more than the
// parse itself, since the allocator gives such blocks back to the system and has them
// faulted in again. A text with a lone surrogate (toUtf8 writes "?" for it) or too long for
// the kept buffer goes through toUtf8 into the fallback.
std::string_view utf8Of(const QString& text, QByteArray& fallback)
{
    thread_local QByteArray kept;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype need = encoder.requiredSpace(text.size());
    if (need <= kKeptBufferBytes) {
        if (kept.size() < need)
            kept.resize(need);
        const char* end = encoder.appendToBuffer(kept.data(), text);
        if (!encoder.hasError())
            return std::string_view(kept.constData(), size_t(end - kept.constData()));
    }
    fallback = text.toUtf8();
    return std::string_view(fallback.constData(), size_t(fallback.size()));
}

QString withLineEnd(const char* reason)
{
    return QString::fromUtf8(reason) + QStringLiteral("\r\n");
}

} // namespace

// ---------------------------------------------------------------------------------------------

XmlNode::XmlNode(DocPtr doc, pugi::xml_node node) : m_doc(std::move(doc)), m_node(node) {}

XmlNode::XmlNode(DocPtr doc, pugi::xml_attribute attr) : m_doc(std::move(doc)), m_attr(attr) {}

XmlNode::XmlNode(DocPtr doc, const pugi::xpath_node& node)
    : m_doc(std::move(doc)), m_node(node.attribute() ? pugi::xml_node() : node.node()), m_attr(node.attribute())
{
}

bool XmlNode::isNull() const
{
    return !m_node && !m_attr;
}

QString XmlNode::nodeName() const
{
    if (m_attr)
        return fromUtf8(m_attr.name());
    if (m_node.type() == pugi::node_document)
        return QStringLiteral("#document");
    return fromUtf8(m_node.name());
}

QString XmlNode::text() const
{
    if (m_attr)
        return fromUtf8(m_attr.value());
    return nodeText(m_node);
}

XmlNodeList XmlNode::selectNodes(const QString& path) const
{
    if (!m_node)
        return XmlNodeList();
    return XmlNodeList(m_doc, selectAll(m_node, path));
}

XmlNode XmlNode::selectSingleNode(const QString& path) const
{
    if (!m_node)
        return XmlNode();
    const pugi::xpath_node found = selectFirst(m_node, path);
    return found ? XmlNode(m_doc, found) : XmlNode();
}

XmlNamedNodeMap XmlNode::attributes() const
{
    if (m_node.type() != pugi::node_element)
        return XmlNamedNodeMap();
    return XmlNamedNodeMap(m_doc, m_node);
}

QString XmlNode::xml() const
{
    if (m_attr) {
        // As the attribute stands in its element: name="value".
        QString value = fromUtf8(m_attr.value());
        value.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('\r'), QLatin1String("&#13;"))
            .replace(QLatin1Char('\n'), QLatin1String("&#10;"))
            .replace(QLatin1Char('\t'), QLatin1String("&#9;"));
        return fromUtf8(m_attr.name()) + QStringLiteral("=\"") + value + QLatin1Char('"');
    }
    if (!m_node)
        return QString();
    StringWriter w;
    if (m_node.type() == pugi::node_document)
        m_doc->save(w, "", pugi::format_raw | pugi::format_no_declaration,
                                                              pugi::encoding_utf8);
    else
        m_node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    // The parser turns every line end it reads into LF, so a CR in the tree can only come from
    // a reference ("&#13;") in text; written raw it would read back as LF.
    std::string::size_type cr = 0;
    while ((cr = w.out.find('\r', cr)) != std::string::npos) {
        w.out.replace(cr, 1, "&#13;");
        cr += 5;
    }
    return QString::fromStdString(w.out);
}

// ---------------------------------------------------------------------------------------------

XmlNodeList::XmlNodeList(DocPtr doc, std::vector<pugi::xpath_node> nodes)
    : m_doc(std::move(doc)), m_nodes(std::move(nodes))
{
}

XmlNode XmlNodeList::item(qint32 index) const
{
    if (index < 0 || std::size_t(index) >= m_nodes.size())
        return XmlNode();
    return XmlNode(m_doc, m_nodes[std::size_t(index)]);
}

// ---------------------------------------------------------------------------------------------

XmlPathSet::XmlPathSet(const QStringList& paths) : m_steps(1), m_paths(paths)
{
    std::vector<std::string_view> steps;
    for (qsizetype field = 0; field < paths.size(); ++field) {
        const std::string utf8 = paths[field].toStdString();
        const bool plain = splitChildPath(utf8, steps);
        m_plain.push_back(plain);
        if (!plain)
            continue;
        qint32 at = 0;
        for (const std::string_view name : steps) {
            const quint32 hash = nameHash(std::string(name).c_str());
            const auto& edges = m_steps[size_t(at)].edges;
            const auto edge = std::find_if(edges.begin(), edges.end(),
                                           [&](const Edge& e) { return e.hash == hash && e.name == name; });
            if (edge != edges.end()) {
                at = edge->to;
                continue;
            }
            const qint32 to = qint32(m_steps.size());
            Step& step = m_steps[size_t(at)];
            qint32* link = &step.bySlot[hash % kSlots];
            while (*link >= 0)
                link = &step.edges[size_t(*link)].next;
            *link = qint32(step.edges.size());
            step.edges.push_back(Edge{hash, std::string(name), to, -1});
            m_steps.emplace_back();
            at = to;
        }
        m_steps[size_t(at)].ending.push_back(qint32(field));
    }
}

XmlFields::XmlFields(const XmlPathSet& paths, const XmlNode& node)
    : m_set(paths), m_node(node), m_first(paths.size())
{
    walk(m_node.m_node, 0);
}

// Children in document order, and below each the children a path goes on into before the
// next child: the nodes are found in document order, so the first found is the first.
void XmlFields::walk(const pugi::xml_node& from, qint32 step)
{
    const XmlPathSet::Step& at = m_set.m_steps[size_t(step)];
    // Every call into the parser library counts here, a few thousand children a page: the
    // name tells the end of the children too (a null node has none, and neither has character
    // data). Below the document every named node is an element; at its top the declaration
    // has a name too.
    const bool top = step == 0 && from.type() == pugi::node_document;
    for (pugi::xml_node c = from.first_child();; c = c.next_sibling()) {
        const char* name = c.name();
        if (!*name) {
            if (c.type() == pugi::node_null)
                break;
            continue;
        }
        const quint32 hash = nameHash(name);
        for (qint32 i = at.bySlot[hash % XmlPathSet::kSlots]; i >= 0; i = at.edges[size_t(i)].next) {
            const XmlPathSet::Edge& e = at.edges[size_t(i)];
            if (e.hash != hash || !sameName(e.name.c_str(), name) || (top && c.type() != pugi::node_element))
                continue;
            const XmlPathSet::Step& next = m_set.m_steps[size_t(e.to)];
            for (const qint32 field : next.ending) {
                if (!m_first[field])
                    m_first[field] = c;
                m_found.append({field, c});
            }
            if (!next.edges.empty())
                walk(c, e.to);
            break;
        }
    }
}

bool XmlFields::has(qsizetype field) const
{
    if (!m_set.m_plain[size_t(field)])
        return !m_node.selectSingleNode(m_set.m_paths[field]).isNull();
    return bool(m_first[field]);
}

XmlNode XmlFields::node(qsizetype field) const
{
    if (!m_set.m_plain[size_t(field)])
        return m_node.selectSingleNode(m_set.m_paths[field]);
    return m_first[field] ? XmlNode(m_node.m_doc, m_first[field]) : XmlNode();
}

QString XmlFields::text(qsizetype field) const
{
    if (!m_set.m_plain[size_t(field)])
        return m_node.selectSingleNode(m_set.m_paths[field]).text();
    return m_first[field] ? nodeText(m_first[field]) : QString();
}

void XmlFields::text(qsizetype field, QString& into) const
{
    if (!m_set.m_plain[size_t(field)]) {
        into = text(field);
        return;
    }
    const pugi::xml_node node = m_first[field];
    if (!node) {
        into.resize(0);
        return;
    }
    const pugi::xml_node first = node.first_child();
    if (!isCharacterData(first.type()) || first.next_sibling()) {
        into = text(field);
        return;
    }
    // A single piece of text, as nodeText reads it; ASCII goes straight into the storage.
    const char* value = first.value();
    const qsizetype size = qsizetype(std::strlen(value));
    into.resize(size);
    char16_t* out = reinterpret_cast<char16_t*>(into.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            into = fromUtf8(value);
            return;
        }
        out[i] = c;
    }
}

XmlNodeList XmlFields::nodes(qsizetype field) const
{
    if (!m_set.m_plain[size_t(field)])
        return m_node.selectNodes(m_set.m_paths[field]);
    std::vector<pugi::xpath_node> out;
    for (const auto& [f, n] : m_found)
        if (f == field)
            out.emplace_back(n);
    return XmlNodeList(m_node.m_doc, std::move(out));
}

// ---------------------------------------------------------------------------------------------

XmlNamedNodeMap::XmlNamedNodeMap(DocPtr doc, pugi::xml_node element) : m_doc(std::move(doc)), m_element(element) {}

qint32 XmlNamedNodeMap::length() const
{
    qint32 n = 0;
    for (pugi::xml_attribute a = m_element.first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

XmlNode XmlNamedNodeMap::getNamedItem(const QString& name) const
{
    if (!m_element)
        return XmlNode();
    // Attribute names are short and ASCII; such a name is converted on the stack.
    char ascii[64];
    const bool onStack = name.size() < qsizetype(sizeof ascii)
        && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() - 1u < 0x7Fu; });
    if (onStack) {
        for (qsizetype i = 0; i < name.size(); ++i)
            ascii[i] = char(name.at(i).unicode());
        ascii[name.size()] = '\0';
    }
    const pugi::xml_attribute a = m_element.attribute(onStack ? ascii : name.toUtf8().constData());
    return a ? XmlNode(m_doc, a) : XmlNode();
}

// ---------------------------------------------------------------------------------------------

XmlDocument::XmlDocument() : m_doc(std::make_shared<pugi::xml_document>()) {}

bool XmlDocument::loadXML(const QString& text)
{
    QByteArray fallback;
    return load(utf8Of(text, fallback), text.size());
}

bool XmlDocument::loadUtf8(const QByteArray& bytes)
{
    // Bytes that are valid UTF-8 are exactly what the text they decode to converts back to,
    // so they are parsed as they are. A leading byte-order mark, which the decoding drops, and
    // bytes that are no UTF-8, which it replaces, take the way through the text.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(kByteOrderMark) || !QByteArrayView(bytes).isValidUtf8())
        return loadXML(QString::fromUtf8(bytes));
    return load(std::string_view(bytes.constData(), size_t(bytes.size())), -1);
}

bool XmlDocument::load(std::string_view utf8, qsizetype textSize)
{
    // A fresh document each time: nodes handed out earlier keep the old one alive.
    m_doc = std::make_shared<pugi::xml_document>();
    m_elements.reset();
    m_error = XmlParseError();
    // The text is decoded already, so whatever encoding its declaration names is history:
    // the parser is told UTF-8 and reads exactly the characters of the text. Fragment mode
    // keeps text outside the root, which a document must not have, so it can be refused.
    const pugi::xml_parse_result r = m_doc->load_buffer(
        utf8.data(), utf8.size(),
        pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment, pugi::encoding_utf8);

    QString reason;
    qint64 offset = -1;
    if (!r) {
        reason = withLineEnd(r.description());
        offset = r.offset;
    } else {
        int roots = 0;
        for (pugi::xml_node c = m_doc->first_child(); c && reason.isEmpty(); c = c.next_sibling()) {
            if (c.type() == pugi::node_element && ++roots > 1)
                reason = QStringLiteral("Only one top level element is allowed in an XML document.\r\n");
            else if (isCharacterData(c.type()))
                reason = QStringLiteral("Invalid at the top level of the document.\r\n");
            else if (c.type() == pugi::node_declaration && c != m_doc->first_child())
                reason = QStringLiteral("Invalid xml declaration.\r\n");
            if (!reason.isEmpty())
                offset = c.offset_debug();
        }
        if (reason.isEmpty() && roots == 0)
            reason = QStringLiteral("XML document must have a top level element.\r\n");
        if (reason.isEmpty()) {
            WellFormedScan scan{utf8, {}, {}, 0};
            std::optional<bool> plain;
            bool sound = scan.characters();
            if (sound) {
                plain = scan.plainMarkup();
                sound = plain ? *plain : scan.run();
            }
            if (!sound) {
                reason = scan.reason + QStringLiteral("\r\n");
                offset = qint64(scan.at);
            } else {
                // In a plain text the references are checked and no attribute is repeated;
                // only the declaration, which the scan passes over, is left to the tree.
                pugi::xml_node bad = m_doc->first_child();
                const char* fault = "";
                if (!plain)
                    fault = treeFault(*m_doc, bad);
                else if (bad.type() == pugi::node_declaration)
                    fault = nodeFault(bad);
                if (*fault) {
                    reason = QString::fromLatin1(fault) + QStringLiteral("\r\n");
                    offset = bad.offset_debug();
                }
            }
        }
    }
    if (reason.isEmpty())
        return true;
    m_error.errorCode = r ? -1 : qint32(r.status);
    m_error.reason = reason;
    if (offset >= 0)
        m_error.filepos = characterPosition(
            utf8, offset, textSize >= 0 ? textSize : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).size());
    m_doc = std::make_shared<pugi::xml_document>();
    return false;
}

XmlNode XmlDocument::node() const
{
    return XmlNode(m_doc, static_cast<pugi::xml_node>(*m_doc));
}

XmlNode XmlDocument::documentElement() const
{
    return XmlNode(m_doc, m_doc->document_element());
}

// The elements of a loaded document in document order, each with its name's hash: one walk
// and one block, where a table of lists by name cost more to make than the lookups it served
// (an answer check asks for half a dozen names of a page of thousands of elements).
struct XmlElementIndex {
    std::vector<std::pair<quint32, pugi::xml_node>> elements;
};

const XmlElementIndex& XmlDocument::elementIndex() const
{
    if (!m_elements) {
        auto index = std::make_shared<XmlElementIndex>();
        // The library's own walk: a step from node to node by our calls into it cost more
        // than the rest of the index.
        struct Walker final : pugi::xml_tree_walker {
            std::vector<std::pair<quint32, pugi::xml_node>>* out;
            bool for_each(pugi::xml_node& n) override
            {
                if (n.type() == pugi::node_element)
                    out->emplace_back(nameHash(n.name()), n);
                return true;
            }
        } walker;
        walker.out = &index->elements;
        m_doc->traverse(walker);
        m_elements = std::move(index);
    }
    return *m_elements;
}

XmlNodeList XmlDocument::getElementsByTagName(const QString& pattern) const
{
    std::vector<pugi::xpath_node> out;
    std::vector<std::string> names;
    for (const QString& part : pattern.split(QLatin1Char('/'))) {
        if (part.isEmpty())
            return XmlNodeList(m_doc, {});
        names.push_back(part.toStdString());
    }
    const auto matches = [](const std::string& name, const pugi::xml_node& n) {
        return n.type() == pugi::node_element && (name == "*" || name == n.name());
    };
    // An element ending the path qualifies when its ancestors spell the rest backwards.
    const auto take = [&](const pugi::xml_node& n) {
        pugi::xml_node a = n.parent();
        size_t i = names.size() - 1;
        while (i > 0 && matches(names[i - 1], a)) {
            a = a.parent();
            --i;
        }
        if (i == 0)
            out.emplace_back(n);
    };
    // Document order either way.
    if (names.back() == "*") {
        const pugi::xml_node root = *m_doc;
        for (pugi::xml_node n = root.first_child(); n; n = nextBelow(n, root))
            if (matches(names.back(), n))
                take(n);
    } else {
        const char* name = names.back().c_str();
        const quint32 hash = nameHash(name);
        for (const auto& [h, n] : elementIndex().elements)
            if (h == hash && sameName(n.name(), name))
                take(n);
    }
    return XmlNodeList(m_doc, std::move(out));
}

QString XmlDocument::xml() const
{
    return node().xml();
}
