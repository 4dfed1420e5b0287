#pragma once

// What the stand-in plays: the scenario a test writes in the working folder, the state it keeps there
// across loads, and the journal of every call.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pgweb {

// The "key=value" fields of one scenario line; values are Windows-1252 bytes.
class Fields {
public:
    void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    bool has(const std::string &key) const { return values_.count(key) != 0; }
    std::string text(const std::string &key, const std::string &def = {}) const;
    long number(const std::string &key, long def = 0) const;

private:
    std::map<std::string, std::string> values_;
};

using Item = std::pair<uint16_t, std::string>;

// One PW_iExecTransac answer of a transaction: records to capture, or "nothing yet" some times.
struct Step {
    std::vector<Fields> captures; // empty: a "nothing" step
    int nothing = 0;
};

struct Transaction {
    int oper = 0;
    std::vector<Item> set;    // items readable from the start of the transaction
    std::vector<Item> cancel; // items of a transaction ended by a cancel or a missing answer
    std::vector<Item> result; // items of the outcome
    std::vector<Step> steps;
    int outcome = 0;
};

struct Operation {
    int type = 0;
    std::string name, authsyst, value;
    int preferential = 0;
};

struct Scenario {
    int initResult = 0;
    std::string version = "0004.0000.0082.0003";
    bool installRequired = false;
    int userDataResult = 0;
    std::string userData;
    int userDataDelayMs = 0;
    int displayResult = 0;
    int badParamInfo = -1;
    bool badParamAnyValue = true;
    std::string badParamValue;
    std::vector<Transaction> transactions;
    std::vector<Operation> operations;
    // PW_iConfirmation fails `confirmFails` times (counted in the state file) with `confirmFailResult`,
    // for the statuses of `confirmFailKind`: "confirm", "undo" or "any"; the transaction stays as it was.
    int confirmFails = 0;
    int confirmFailResult = -2490;
    std::string confirmFailKind = "any";
    // Each approved transaction is answered twice: the next transaction of the same operation gets the same
    // references and outcome again (a host repeating its answer).
    bool answerTwice = false;

    // Reads the file; a missing file is the default scenario, which approves every operation.
    static Scenario load(const std::string &path);
};

// A transaction the host approved and that awaits the caller's confirmation, or what became of it.
struct HostTransaction {
    std::string status; // "pending", "confirmed" or "undone"
    int oper = 0;
    std::string reqnum, locref, extref, virtmerch, authsyst;
    // What the caller sent: amount in cents (37), fiscal reference (40), card type (41).
    std::string amount, fiscalref, cardtype;
    int confirmations = 0; // PW_iConfirmation calls that named it, including refused ones
};

struct State {
    std::map<int, int> used; // scenario entries consumed, by operation
    bool installed = false;
    int sequence = 0; // numbers the default scenario's references
    int confirmFailsUsed = 0;
    bool repeatPending = false; // the last approval is to be answered once more
    std::vector<HostTransaction> transactions;

    static State load(const std::string &path);
    void save(const std::string &path) const;
};

// Text conversions of the library's boundary.
std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);

// Splits "a|b|c" at every "|".
std::vector<std::string> splitBars(std::string_view line);

} // namespace pgweb
