/*
 * Reads a scenario file and a state file into plain structs and writes the state back. Both
 * formats hold one record a line, cut at "|" into a keyword and its key=value fields. Scenario
 * values pass through unescape and utf8ToAnsi, while state values are kept as the bytes read,
 * since State::save writes them raw. Line order matters in a scenario: lines that describe a
 * transaction attach to the latest "transaction" line above them. State::load and State::save
 * share their keywords and keys, so a field added to one has to be added to the other.
 */
#include "Scenario.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pgweb {

namespace {

// Falls back to returning the input unchanged when iconv does not know the pair of encodings.
std::string convert(std::string_view in, const char *from, const char *to) {
    if (in.empty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    // Four output bytes per input byte covers both directions used here: a Windows-1252 byte grows
    // to at most three bytes of UTF-8, as the euro sign 0x80 does (E2 82 AC).
    std::string out(in.size() * 4 + 4, '\0');
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    char *dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        // iconv moves both pointers and lowers both counts itself, also on failure, where src is
        // left at the input it could not convert.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            break;
        // A character the other side cannot hold becomes "?".
        ++src;
        --srcLeft;
        if (dstLeft > 0) {
            *dst++ = '?';
            --dstLeft;
        }
    }
    iconv_close(cd);
    // dstLeft is the unused tail of the buffer, so this cuts the text to what was written.
    out.resize(out.size() - dstLeft);
    return out;
}

// Turns \r and \n into control characters and lets any other escaped character stand for itself; a
// lone backslash at the end is kept. splitBars has already run by then, so a backslash does not
// protect a bar.
std::string unescape(std::string_view v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char c = v[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Starts at 1 because parts[0] is the keyword. A field without "=" becomes "1", so a bare flag
// reads as true through number(). Only the first "=" splits, and a repeated key keeps its last
// value.
Fields parseFields(const std::vector<std::string> &parts) {
    Fields f;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string::npos)
            f.set(parts[i], "1");
        else
            f.set(parts[i].substr(0, eq), utf8ToAnsi(unescape(parts[i].substr(eq + 1))));
    }
    return f;
}

Item itemOf(const Fields &f) {
    return {static_cast<uint16_t>(f.number("info")), f.text("value")};
}

} // namespace

std::string utf8ToAnsi(std::string_view utf8) {
    return convert(utf8, "UTF-8", "WINDOWS-1252");
}

std::string ansiToUtf8(std::string_view ansi) {
    return convert(ansi, "WINDOWS-1252", "UTF-8");
}

// The result has at least one element, even for an empty line, which is why callers read parts[0]
// unchecked. Empty pieces are kept: "a||b" gives three parts.
std::vector<std::string> splitBars(std::string_view line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find('|', start);
        parts.emplace_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            return parts;
        start = bar + 1;
    }
}

std::string Fields::text(const std::string &key, const std::string &def) const {
    const auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

// An empty value counts as missing and gives def, but text that is not a number gives 0, and "12x"
// gives 12.
long Fields::number(const std::string &key, long def) const {
    const auto it = values_.find(key);
    if (it == values_.end() || it->second.empty())
        return def;
    return std::strtol(it->second.c_str(), nullptr, 10);
}

Scenario Scenario::load(const std::string &path) {
    Scenario s;
    std::ifstream in(path);
    std::string line;
    Transaction *trn = nullptr;
    bool lastWasCapture = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Leading blanks are skipped, so lines may be indented; blank lines and "#" lines leave
        // lastWasCapture as it was.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::vector<std::string> parts = splitBars(line.substr(first));
        const std::string &kw = parts[0];
        const Fields f = parseFields(parts);
        const bool capture = kw == "capture";
        if (kw == "init") {
            s.initResult = static_cast<int>(f.number("result"));
        } else if (kw == "version") {
            s.version = f.text("text");
        } else if (kw == "install") {
            s.installRequired = f.number("required", 1) != 0;
        } else if (kw == "userdata") {
            s.userDataResult = static_cast<int>(f.number("result"));
            s.userData = f.text("value");
            s.userDataDelayMs = static_cast<int>(f.number("delay"));
        } else if (kw == "display") {
            s.displayResult = static_cast<int>(f.number("result"));
        } else if (kw == "badparam") {
            s.badParamInfo = static_cast<int>(f.number("info"));
            // "badparam|info=5" matches whatever value is sent, while "badparam|info=5|value="
            // asks for the empty value.
            s.badParamAnyValue = !f.has("value");
            s.badParamValue = f.text("value");
        } else if (kw == "confirmation") {
            s.confirmFails = static_cast<int>(f.number("fail", 1));
            s.confirmFailResult = static_cast<int>(f.number("result", -2490));
            s.confirmFailKind = f.text("kind", "any");
        } else if (kw == "answertwice") {
            s.answerTwice = f.number("on", 1) != 0;
        } else if (kw == "operation") {
            s.operations.push_back({static_cast<int>(f.number("type")), f.text("name"), f.text("authsyst"),
                                    f.text("value"), static_cast<int>(f.number("preferential"))});
        } else if (kw == "transaction") {
            s.transactions.emplace_back();
            // Growing the vector may move its elements, so the pointer is taken again after each
            // insertion and not kept from an earlier one.
            trn = &s.transactions.back();
            trn->oper = static_cast<int>(f.number("oper"));
        } else if (trn && kw == "set") {
            trn->set.push_back(itemOf(f));
        } else if (trn && kw == "cancel") {
            trn->cancel.push_back(itemOf(f));
        } else if (trn && kw == "result") {
            trn->result.push_back(itemOf(f));
        } else if (trn && kw == "outcome") {
            trn->outcome = static_cast<int>(f.number("result"));
        } else if (trn && kw == "nothing") {
            trn->steps.push_back({{}, static_cast<int>(f.number("count", 1))});
        } else if (trn && kw == "batch") {
            // Opens an empty step for the captures that follow, which separates them from a
            // capture run just before.
            trn->steps.push_back({});
        } else if (trn && capture) {
            // Neighbouring captures share one step. A new step opens only when the run starts and
            // the last step is missing, already holds captures or is a "nothing" step. So capture,
            // capture, nothing, capture gives three steps, of two captures, a wait and one
            // capture.
            if (!lastWasCapture &&
                (trn->steps.empty() || !trn->steps.back().captures.empty() || trn->steps.back().nothing > 0))
                trn->steps.push_back({});
            trn->steps.back().captures.push_back(f);
        }
        lastWasCapture = capture;
    }
    return s;
}

// A missing file leaves the defaults. Unlike parseFields, fields without "=" are dropped and
// values are not unescaped.
State State::load(const std::string &path) {
    State st;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = splitBars(line);
        const Fields f = [&] {
            Fields r;
            for (size_t i = 1; i < parts.size(); ++i)
                if (const size_t eq = parts[i].find('='); eq != std::string::npos)
                    r.set(parts[i].substr(0, eq), parts[i].substr(eq + 1));
            return r;
        }();
        if (parts[0] == "used")
            st.used[static_cast<int>(f.number("oper"))] = static_cast<int>(f.number("count"));
        else if (parts[0] == "installed")
            st.installed = true;
        else if (parts[0] == "sequence")
            st.sequence = static_cast<int>(f.number("value"));
        else if (parts[0] == "confirmfails")
            st.confirmFailsUsed = static_cast<int>(f.number("used"));
        else if (parts[0] == "repeat")
            st.repeatPending = true;
        else if (parts[0] == "trn")
            st.transactions.push_back({f.text("status"), static_cast<int>(f.number("oper")), f.text("reqnum"),
                                       f.text("locref"), f.text("extref"), f.text("virtmerch"),
                                       f.text("authsyst"), f.text("amount"), f.text("fiscalref"),
                                       f.text("cardtype"), static_cast<int>(f.number("confirmations"))});
    }
    return st;
}

void State::save(const std::string &path) const {
    std::ostringstream out;
    for (const auto &[oper, count] : used)
        out << "used|oper=" << oper << "|count=" << count << "\n";
    if (installed)
        out << "installed\n";
    out << "sequence|value=" << sequence << "\n";
    if (confirmFailsUsed > 0)
        out << "confirmfails|used=" << confirmFailsUsed << "\n";
    if (repeatPending)
        out << "repeat\n";
    for (const auto &t : transactions)
        out << "trn|status=" << t.status << "|oper=" << t.oper << "|reqnum=" << t.reqnum
            << "|locref=" << t.locref << "|extref=" << t.extref << "|virtmerch=" << t.virtmerch
            << "|authsyst=" << t.authsyst << "|amount=" << t.amount << "|fiscalref=" << t.fiscalref
            << "|cardtype=" << t.cardtype << "|confirmations=" << t.confirmations << "\n";
    // Written aside and renamed, so a library unloaded halfway leaves the previous state whole.
    const std::string temp = path + ".tmp";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename below.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out.str();
    }
    std::rename(temp.c_str(), path.c_str());
}

} // namespace pgweb
