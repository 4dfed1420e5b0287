// The PayGo Web client stand-in: plays a host from the scenario in the working folder given to PW_iInit,
// keeps the transactions awaiting confirmation in a state file beside it, and writes every call with its
// arguments to a journal there (card number, expiry and passwords masked).

#include "PGWebLib.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Scenario.h"

namespace pgweb {

namespace {

// Numbers that identify a piece of data. They are the keys of params_, answers_ and items_, and
// the scenario's "info" fields are compared with them as plain numbers.
enum : uint16_t {
    PWINFO_PPPPWD = 3,
    PWINFO_TOTAMNT = 37,
    PWINFO_CURRENCY = 38,
    PWINFO_CURREXP = 39,
    PWINFO_FISCALREF = 40,
    PWINFO_CARDTYPE = 41,
    PWINFO_REQNUM = 50,
    PWINFO_AUTHSYST = 53,
    PWINFO_VIRTMERCH = 54,
    PWINFO_RESULTMSG = 66,
    PWINFO_CNFREQ = 67,
    PWINFO_AUTLOCREF = 68,
    PWINFO_AUTEXTREF = 69,
    PWINFO_RCPTFULL = 82,
    PWINFO_RCPTMERCH = 83,
    PWINFO_TRNORIGNSU = 88,
    PWINFO_CNCDSPMSG = 116,
    PWINFO_CARDFULLPAN = 193,
    PWINFO_CARDEXPDATE = 194,
    PWINFO_BARCODENTMODE = 233,
    PWINFO_BARCODE = 234,
    PWINFO_AUTHMNGTUSER = 245,
    PWINFO_AUTHTECHUSER = 246,
    PWINFO_AUTHPOSQRCODE = 8055,
    PWINFO_PNDAUTHSYST = 32517,
    PWINFO_PNDVIRTMERCH = 32518,
    PWINFO_PNDREQNUM = 32519,
    PWINFO_PNDAUTLOCREF = 32520,
    PWINFO_PNDAUTEXTREF = 32521,
};

// Kinds of capture. The scenario's "type" field carries one of these to the caller through fill,
// and pinPadStart and answered later check the caller's behaviour against the same field.
enum : uint8_t {
    PWDAT_MENU = 1,
    PWDAT_TYPED = 2,
    PWDAT_CARDINF = 3,
    PWDAT_PPENTRY = 5,
    PWDAT_PPENCPIN = 6,
    PWDAT_CARDOFF = 9,
    PWDAT_CARDONL = 10,
    PWDAT_PPCONF = 11,
    PWDAT_BARCODE = 12,
    PWDAT_PPREMCRD = 13,
    PWDAT_PPGENCMD = 14,
    PWDAT_PPDATAPOSCNF = 16,
    PWDAT_USERAUTH = 17,
    PWDAT_DSPCHECKOUT = 18,
    PWDAT_TSTKEY = 19,
    PWDAT_DSPQRCODE = 20,
};

// The three operations that get special treatment in newTransaction or end. Other operation
// numbers matter only for matching scenario entries.
constexpr uint8_t PWOPER_INSTALL = 1;
constexpr uint8_t PWOPER_VERSION = 252;
constexpr uint8_t PWOPER_VOID = 34;
// The statuses PW_iConfirmation takes as a confirmation. Those in the list below undo, and any
// other status is refused for a pending transaction.
constexpr uint32_t PWCNF_CNF_AUTO = 289, PWCNF_CNF_MANU_AUT = 12833;
constexpr uint32_t kUndoStatuses[] = {12849, 78129, 143665, 209201, 274737, 471345, 536881, 602417};

// One scripted answer of PW_iPPEventLoop: the code it returns and, for a display event, the text
// it hands over.
struct PinPadEvent {
    int code;
    std::string text;
};

// One PIN-pad operation in course: the events its loop plays.
struct PinPadOperation {
    // True from a successful pinPadStart until an event ends the operation, an abort comes or the
    // transaction ends. The event loop refuses to run without it.
    bool active = false;
    size_t record = 0;
    std::vector<PinPadEvent> events;
    size_t next = 0;
};

// Holds one transaction at a time. newTransaction chooses what to play, addParam collects values,
// and exec is called repeatedly: it hands out captures, checks their answers on the next call and
// finally closes through end. After that, result reads the items and confirmation settles what end
// stored as pending. The methods don't lock; they rely on call() holding the mutex around them, so
// calling one directly would be a race.
class Library {
public:
    std::mutex mutex;

    // --- journal ---
    void journal(const std::string &line, bool overlap) {
        // Before the first PW_iInit there is no folder to write in, so such calls leave no line.
        // PW_iInit itself is journalled, since the line is written after it has set the folder.
        if (folder_.empty())
            return;
        std::ofstream out(folder_ + "/journal.txt", std::ios::app | std::ios::binary);
        out << (overlap ? "OVERLAP " : "") << line << "\n";
    }

    int16_t init(const std::string &folder) {
        folder_ = folder;
        // Trailing slashes go, but a folder that is just "/" keeps its one character.
        while (folder_.size() > 1 && folder_.back() == '/')
            folder_.pop_back();
        // Cleared before anything can fail, so a failed second PW_iInit leaves the library
        // refusing calls instead of running on the earlier set-up.
        initialised_ = false;
        // The raw text is kept beside the parsed scenario so that reloadScenario can tell whether
        // the file has changed.
        scenarioText_ = scenarioText();
        scenario_ = Scenario::load(folder_ + "/scenario.txt");
        state_ = State::load(statePath());
        // The journal and the state file live in this folder, so one that can't be written is
        // reported at once. Other scripted results are returned at the end, with the library
        // already counted as initialised.
        if (scenario_.initResult == PWRET_WRITERR || access(folder_.c_str(), W_OK) != 0)
            return PWRET_WRITERR;
        initialised_ = true;
        inTransaction_ = false;
        items_.clear();
        return static_cast<int16_t>(scenario_.initResult);
    }

    bool initialised() const { return initialised_; }
    // Stays true until an installation ends with PWRET_OK, which end records in the state. Until
    // then result and every operation but the installation answer PWRET_NOTINST.
    bool installRequired() const { return scenario_.installRequired && !state_.installed; }

    int16_t newTransaction(uint8_t oper) {
        // Must come first: the installation test and the choice of entry below both depend on the
        // scenario in force.
        reloadScenario();
        if (oper != PWOPER_INSTALL && installRequired())
            return PWRET_NOTINST;
        // A transaction still in course is simply replaced; it doesn't pass through end, so
        // nothing is recorded for it.
        current_ = Transaction{};
        current_.oper = oper;
        repeating_ = false;
        // The repeat applies only when the same operation is started again. A different operation
        // leaves it waiting.
        if (scenario_.answerTwice && state_.repeatPending && lastApproved_.oper == oper) {
            // The host answers the last approval once more.
            current_ = lastApproved_;
            // Tells end not to arm another repeat, so one approval is answered twice and not
            // endlessly.
            repeating_ = true;
            state_.repeatPending = false;
        } else if (oper == PWOPER_VERSION) {
            // This answer has no PWINFO_CNFREQ, so end stores nothing to be confirmed.
            current_.result.push_back({PWINFO_RESULTMSG, scenario_.version});
        } else if (const Transaction *entry = nextEntry(oper)) {
            // A copy, because the pointer leads into scenario_, which a confirmation may reload
            // while this transaction is still in course.
            current_ = *entry;
        } else {
            // Nothing scripted: approve, as a demonstration host would.
            const std::string n = std::to_string(++state_.sequence);
            // The identifiers derive from a counter kept in the state: with n at 7 they are "7",
            // "L7" and "E7". PWINFO_CNFREQ at "1" is what makes end store the transaction as
            // pending.
            current_.result = {{PWINFO_REQNUM, n},          {PWINFO_AUTLOCREF, "L" + n},
                               {PWINFO_AUTEXTREF, "E" + n}, {PWINFO_AUTHSYST, "DEMO"},
                               {PWINFO_VIRTMERCH, "DEMO"},  {PWINFO_RESULTMSG, "TRANSACAO APROVADA"},
                               {PWINFO_CNFREQ, "1"}};
            // A cancellation comes with its voucher, which the caller prints before confirming it.
            if (oper == PWOPER_VOID)
                for (uint16_t via : {PWINFO_RCPTFULL, PWINFO_RCPTMERCH})
                    current_.result.push_back({via, "CANCELAMENTO\r\nNSU " + n});
        }
        // Saved at the start, so the sequence number, the consumed entry and the used-up repeat
        // count even if the transaction is later abandoned.
        state_.save(statePath());
        inTransaction_ = true;
        step_ = 0;
        nothingGiven_ = 0;
        params_.clear();
        answers_.clear();
        batch_.clear();
        pinPadResult_.clear();
        pinPad_ = {};
        items_.clear();
        // These items can be read with PW_iGetResult while captures are still going on. The cancel
        // values are laid over them, so they win where both name the same item; end clears them
        // all.
        for (const auto &[info, value] : current_.set)
            items_[info] = value;
        for (const auto &[info, value] : current_.cancel)
            items_[info] = value;
        return PWRET_OK;
    }

    int16_t addParam(uint16_t info, const std::string &value) {
        if (!inTransaction_)
            return PWRET_TRNNOTINIT;
        // The scripted refusal: it needs the item number and, unless any value will do, the exact
        // value as well. A refused parameter is not stored.
        if (static_cast<int>(info) == scenario_.badParamInfo &&
            (scenario_.badParamAnyValue || value == scenario_.badParamValue))
            return PWRET_INVPARAM;
        // Stored twice because the lifetimes differ. params_ lasts for the whole transaction and
        // feeds the host record, while answers_ is emptied with each new set of captures, so an
        // old value can't pass as a new answer. A repeated parameter overwrites the earlier one.
        params_[info] = value;
        answers_[info] = value;
        return PWRET_OK;
    }

    int16_t exec(PW_GetData *records, int16_t *count) {
        if (!inTransaction_)
            return PWRET_TRNNOTINIT;
        if (!records || !count)
            return PWRET_INVPARAM;
        // A batch left here means the previous call returned PWRET_MOREDATA. The caller must have
        // answered all of its records by now, otherwise the transaction ends with the cancel
        // texts.
        if (!batch_.empty()) {
            if (!answered())
                return end(PWRET_NOMANDATORY, false);
            batch_.clear();
        }
        while (step_ < current_.steps.size()) {
            const Step &s = current_.steps[step_];
            if (s.captures.empty()) {
                // A step without captures answers PWRET_NOTHING as often as its count says. With a
                // count of 2, two calls return it and the third moves on to the next step within
                // the same call.
                if (nothingGiven_ < s.nothing) {
                    ++nothingGiven_;
                    return PWRET_NOTHING;
                }
                nothingGiven_ = 0;
                ++step_;
                continue;
            }
            // On entry *count is the room in the caller's array, on return the number of records
            // filled. When the room is too small the step is not advanced, so the caller can try
            // again with a larger array.
            if (static_cast<int>(s.captures.size()) > *count)
                return PWRET_INVPARAM;
            for (size_t i = 0; i < s.captures.size(); ++i)
                fill(records[i], s.captures[i]);
            *count = static_cast<int16_t>(s.captures.size());
            // Kept because the PIN-pad calls refer to these records by index and the next exec
            // checks the answers against them.
            batch_ = s.captures;
            answers_.clear();
            pinPadResult_.clear();
            // The QR text is placed among the items now, so that the caller can fetch and show it
            // before answering the capture.
            for (const Fields &f : batch_)
                if (f.has("qrcode"))
                    items_[PWINFO_AUTHPOSQRCODE] = f.text("qrcode");
            ++step_;
            return PWRET_MOREDATA;
        }
        // All steps are played, so the scripted outcome closes the transaction.
        return end(static_cast<int16_t>(current_.outcome), true);
    }

    int16_t result(uint16_t info, char *buffer, uint32_t size) {
        // Checked before the lookup, so even an existing item is withheld while the installation
        // is due.
        if (installRequired())
            return PWRET_NOTINST;
        const auto it = items_.find(info);
        if (it == items_.end())
            return PWRET_NODATA;
        // The size must include the terminator: a value of 4 characters needs at least 5. On
        // overflow the buffer is left untouched. Items stay readable after the transaction ends,
        // until the next one starts or PW_iInit runs again.
        if (!buffer || it->second.size() + 1 > size)
            return PWRET_BUFOVFLW;
        std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
        return PWRET_OK;
    }

    int16_t confirmation(uint32_t status, const std::string &reqnum, const std::string &locref,
                         const std::string &extref, const std::string &virtmerch,
                         const std::string &authsyst) {
        reloadScenario();
        const bool confirms = status == PWCNF_CNF_AUTO || status == PWCNF_CNF_MANU_AUT;
        const bool undoes =
            std::find(std::begin(kUndoStatuses), std::end(kUndoStatuses), status) != std::end(kUndoStatuses);
        for (auto &t : state_.transactions) {
            // All five identifiers must match exactly. They are the ones end uses to decide
            // whether a transaction is already known.
            if (t.reqnum != reqnum || t.locref != locref || t.extref != extref || t.virtmerch != virtmerch ||
                t.authsyst != authsyst)
                continue;
            // Counts repeated calls too, including those for a transaction that is already
            // settled.
            ++t.confirmations;
            // A settled transaction keeps its status, and the call falls through to
            // PWRET_INVALIDTRN, just like one for an unknown transaction.
            if (t.status != "pending") {
                state_.save(statePath());
                break;
            }
            const std::string &kind = scenario_.confirmFailKind;
            // The failures are counted in the state across calls. With confirmFails at 2 the first
            // two matching calls are refused and the third goes through.
            if (state_.confirmFailsUsed < scenario_.confirmFails &&
                (kind == "any" || (kind == "confirm" && confirms) || (kind == "undo" && undoes))) {
                // The scripted failure: the call is refused and the transaction stays pending.
                ++state_.confirmFailsUsed;
                state_.save(statePath());
                return static_cast<int16_t>(scenario_.confirmFailResult);
            }
            if (confirms)
                t.status = "confirmed";
            else if (std::find(std::begin(kUndoStatuses), std::end(kUndoStatuses), status) !=
                     std::end(kUndoStatuses))
                t.status = "undone";
            else
                return PWRET_INVPARAM;
            state_.save(statePath());
            return PWRET_OK;
        }
        return PWRET_INVALIDTRN;
    }

    // A PIN-pad capture of the kind asked for, on the record at that index of the last answer.
    int16_t pinPadStart(uint8_t kind, uint16_t index) {
        // Captures exist only between an exec that returned PWRET_MOREDATA and the next exec, so a
        // PIN-pad call at any other moment is out of order.
        if (!inTransaction_ || batch_.empty())
            return PWRET_INVCALL;
        // The record must be of the kind this function handles; calling the wrong PIN-pad function
        // for a record is refused.
        if (index >= batch_.size() || batch_[index].number("type") != kind)
            return PWRET_INVPARAM;
        const Fields &f = batch_[index];
        // A non-zero "ppresult" makes the start itself fail. No operation becomes active, so a
        // following event loop call gets PWRET_INVCALL.
        if (const long r = f.number("ppresult"); r != 0)
            return static_cast<int16_t>(r);
        pinPad_ = {};
        pinPad_.active = true;
        pinPad_.record = index;
        // "5:INSIRA;0" gives two events: code 5 with the text "INSIRA", then code 0 without text.
        // strtol stops at the colon, and only the first colon splits, so a text may contain others
        // but no semicolon. Without "events" there is a single event of code 0.
        for (const std::string &e : splitEvents(f.text("events", "0"))) {
            const size_t colon = e.find(':');
            pinPad_.events.push_back({static_cast<int>(std::strtol(e.c_str(), nullptr, 10)),
                                      colon == std::string::npos ? std::string() : e.substr(colon + 1)});
        }
        return PWRET_OK;
    }

    int16_t removeCard() {
        // The caller gives no index for this operation, so the first card-removal record of the
        // batch is taken.
        for (size_t i = 0; i < batch_.size(); ++i)
            if (batch_[i].number("type") == PWDAT_PPREMCRD)
                return pinPadStart(PWDAT_PPREMCRD, static_cast<uint16_t>(i));
        return PWRET_INVCALL;
    }

    int16_t eventLoop(char *display, uint32_t size) {
        if (!pinPad_.active)
            return PWRET_INVCALL;
        // Each call takes one event. Once the script runs out PWRET_OK is assumed, so a script
        // made of display texts alone still finishes.
        const PinPadEvent e =
            pinPad_.next < pinPad_.events.size() ? pinPad_.events[pinPad_.next++] : PinPadEvent{PWRET_OK, {}};
        if (e.code == PWRET_DISPLAY) {
            // The event has already been taken at this point, so a text that doesn't fit is not
            // offered again.
            if (!display || e.text.size() + 1 > size)
                return PWRET_BUFOVFLW;
            std::memcpy(display, e.text.c_str(), e.text.size() + 1);
            return PWRET_DISPLAY;
        }
        // This code and the display one leave the operation active and the caller polling. Any
        // other code ends it.
        if (e.code == PWRET_NOTHING)
            return PWRET_NOTHING;
        pinPad_.active = false;
        // Filed under the record's index, where answered looks for it. Only PWRET_OK counts as a
        // completed capture.
        pinPadResult_[pinPad_.record] = e.code;
        return static_cast<int16_t>(e.code);
    }

    // Stops the PIN-pad operation, the transaction or both, and returns PWRET_OK even when there
    // was nothing to stop. The cancel texts that end leaves can then be read with PW_iGetResult.
    int16_t abort() {
        if (pinPad_.active) {
            pinPad_.active = false;
            pinPadResult_[pinPad_.record] = PWRET_CANCEL;
        }
        if (inTransaction_)
            end(PWRET_CANCEL, false);
        return PWRET_OK;
    }

    int16_t userData(uint8_t maxLen, char *buffer) {
        // A customer typing slowly: the call lasts, and any call made meanwhile shows in the journal.
        if (scenario_.userDataDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(scenario_.userDataDelayMs));
        if (scenario_.userDataResult != 0)
            return static_cast<int16_t>(scenario_.userDataResult);
        // The caller's buffer must hold the larger of 50 and maxLen bytes, terminator included. A
        // maxLen of 20 leaves room for 49 characters, one of 60 for 59. Longer scripted text is
        // cut.
        const size_t room = std::max<size_t>(50, maxLen) - 1;
        const std::string v = scenario_.userData.substr(0, room);
        if (buffer)
            std::memcpy(buffer, v.c_str(), v.size() + 1);
        return PWRET_OK;
    }

    int16_t display() const { return static_cast<int16_t>(scenario_.displayResult); }

    int16_t operations(PW_OperationsEx *records, int16_t size, int16_t *count) {
        // Here size is the size of one record as the caller knows it, not a number of records. A
        // mismatch means a different layout, and filling such an array would write at the wrong
        // offsets.
        if (!records || !count || size != static_cast<int16_t>(sizeof(PW_OperationsEx)))
            return PWRET_INVPARAM;
        std::vector<Operation> ops = scenario_.operations;
        if (ops.empty())
            ops = {{33, "VENDA", "DEMO", "", 1}, {34, "CANCELAMENTO", "DEMO", "", 0}};
        // *count gives the room on entry. A negative value is taken as none, and operations beyond
        // the room are dropped without an error.
        const size_t n = std::min<size_t>(ops.size(), static_cast<size_t>(std::max<int16_t>(*count, 0)));
        for (size_t i = 0; i < n; ++i) {
            PW_OperationsEx &r = records[i];
            std::memset(&r, 0, sizeof r);
            r.bOperType = static_cast<uint8_t>(ops[i].type);
            copy(r.szOperName, ops[i].name);
            copy(r.szAuthSyst, ops[i].authsyst);
            copy(r.szValue, ops[i].value);
            r.fAuthPreferential = static_cast<uint8_t>(ops[i].preferential);
        }
        *count = static_cast<int16_t>(n);
        return PWRET_OK;
    }

private:
    std::string statePath() const { return folder_ + "/state.txt"; }

    std::string scenarioText() const {
        std::ifstream in(folder_ + "/scenario.txt", std::ios::binary);
        // A missing file reads as an empty text, so its removal is noticed as a change too.
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A scenario written anew while the library is loaded is read again by the next transaction or
    // confirmation: its entries and confirmation failures count from its start, and no answer is repeated.
    void reloadScenario() {
        // Compares contents, not file times: saving the same text again doesn't restart the
        // entries.
        std::string text = scenarioText();
        if (text == scenarioText_)
            return;
        scenarioText_ = std::move(text);
        scenario_ = Scenario::load(folder_ + "/scenario.txt");
        state_.used.clear();
        state_.confirmFailsUsed = 0;
        state_.repeatPending = false;
        state_.save(statePath());
    }

    const Transaction *nextEntry(uint8_t oper) {
        int seen = 0;
        // Finds the first entry for this operation that hasn't been played. With one already used,
        // the first match only raises seen to 1 and the second is returned. The operation test
        // comes first so that other operations' entries aren't counted. Once they run out, the
        // null result leads to the default approval.
        for (const Transaction &t : scenario_.transactions)
            if (t.oper == oper && seen++ == state_.used[oper]) {
                ++state_.used[oper];
                return &t;
            }
        return nullptr;
    }

    static std::vector<std::string> splitEvents(const std::string &text) {
        std::vector<std::string> out;
        size_t start = 0;
        // The "<=" lets a final empty piece through: "a;" gives "a" and "", and an empty text
        // gives one empty piece rather than none.
        while (start <= text.size()) {
            const size_t semi = text.find(';', start);
            out.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        return out;
    }

    // The array's size is deduced from the argument, so a field can't be overrun. A field of 5
    // characters given "ABCDEFG" holds "ABCD" and the terminator.
    template <size_t N> static void copy(char (&dest)[N], const std::string &text) {
        const size_t n = std::min(text.size(), N - 1);
        std::memcpy(dest, text.data(), n);
        dest[n] = '\0';
    }

    static void fill(PW_GetData &r, const Fields &f) {
        // The caller's record may hold an earlier answer, so it is wiped before being filled,
        // unused menu entries included.
        std::memset(&r, 0, sizeof r);
        r.wIdentificador = static_cast<uint16_t>(f.number("info"));
        r.bTipoDeDado = static_cast<uint8_t>(f.number("type"));
        copy(r.szPrompt, f.text("prompt"));
        // Options: "text:value;text:value".
        const std::vector<std::string> options =
            f.has("options") ? splitEvents(f.text("options")) : std::vector<std::string>{};
        // At most 40 options are passed on, and further ones are dropped. The loop runs on the
        // limited count to stay within the record's arrays.
        r.bNumOpcoesMenu = static_cast<uint8_t>(std::min<size_t>(options.size(), 40));
        for (size_t i = 0; i < r.bNumOpcoesMenu; ++i) {
            const size_t colon = options[i].find(':');
            // "CREDITO:1" shows "CREDITO" and answers "1". An option without a colon serves as
            // both text and value, because substr with npos takes the whole string.
            copy(r.vszTextoMenu[i], options[i].substr(0, colon));
            copy(r.vszValorMenu[i], colon == std::string::npos ? options[i] : options[i].substr(colon + 1));
        }
        copy(r.szMascaraDeCaptura, f.text("mask"));
        r.bTiposEntradaPermitidos = static_cast<uint8_t>(f.number("entry"));
        r.bTamanhoMinimo = static_cast<uint8_t>(f.number("min"));
        r.bTamanhoMaximo = static_cast<uint8_t>(f.number("max"));
        r.ulValorMinimo = static_cast<uint32_t>(f.number("vmin"));
        r.ulValorMaximo = static_cast<uint32_t>(f.number("vmax"));
        r.bOcultarDadosDigitados = static_cast<uint8_t>(f.number("hidden"));
        r.bValidacaoDado = static_cast<uint8_t>(f.number("validation"));
        r.bAceitaNulo = static_cast<uint8_t>(f.number("nullok"));
        copy(r.szValorInicial, f.text("initialvalue"));
        r.bTeclasDeAtalho = static_cast<uint8_t>(f.number("shortcut"));
        copy(r.szMsgValidacao, f.text("msgvalid"));
        copy(r.szMsgConfirmacao, f.text("msgconfirm"));
        copy(r.szMsgDadoMaior, f.text("msgbig"));
        copy(r.szMsgDadoMenor, f.text("msgsmall"));
        r.bCapturarDataVencCartao = static_cast<uint8_t>(f.number("expiry"));
        r.ulTipoEntradaCartao = static_cast<uint32_t>(f.number("cardentry"));
        r.bItemInicial = static_cast<uint8_t>(f.number("initialitem"));
        r.bNumeroCapturas = static_cast<uint8_t>(f.number("captures"));
        copy(r.szMsgPrevia, f.text("pre"));
        r.bTipoEntradaCodigoBarras = static_cast<uint8_t>(f.number("barcode"));
        r.bOmiteMsgAlerta = static_cast<uint8_t>(f.number("nomsg"));
    }

    // Whether every record of the last answer got what it asked for.
    bool answered() const {
        for (size_t i = 0; i < batch_.size(); ++i) {
            const Fields &f = batch_[i];
            const auto info = static_cast<uint16_t>(f.number("info"));
            const auto pinPad = pinPadResult_.find(i);
            // A PIN-pad capture counts only when its operation ran to the end with PWRET_OK. One
            // that was never started, is still running or failed does not.
            const bool pinPadDone = pinPad != pinPadResult_.end() && pinPad->second == PWRET_OK;
            switch (f.number("type")) {
            case PWDAT_MENU: {
                if (!answers_.count(info))
                    return false;
                // A menu scripted without options accepts any answer.
                bool listed = f.number("options") == 0 && !f.has("options");
                for (const std::string &o : splitEvents(f.text("options"))) {
                    const size_t colon = o.find(':');
                    // The answer must be an option's value, not its displayed text. This is the
                    // same split that fill uses when it hands out the menu.
                    listed |= (colon == std::string::npos ? o : o.substr(colon + 1)) == answers_.at(info);
                }
                if (!listed || !expected(f, info))
                    return false;
                break;
            }
            case PWDAT_TYPED:
            case PWDAT_USERAUTH:
                if (!answers_.count(info) || !expected(f, info))
                    return false;
                break;
            case PWDAT_BARCODE:
                // A barcode is complete only with both the code and the way it was entered.
                if (!answers_.count(PWINFO_BARCODE) || !answers_.count(PWINFO_BARCODENTMODE) ||
                    !expected(f, PWINFO_BARCODE))
                    return false;
                break;
            case PWDAT_DSPCHECKOUT:
            case PWDAT_DSPQRCODE:
                // For these two kinds the caller just has to answer the item; its value is not
                // compared with the script.
                if (!answers_.count(info))
                    return false;
                break;
            case PWDAT_CARDINF:
                // Typed (asked so, or after the PIN pad fell back) or read on the PIN pad.
                if (answers_.count(PWINFO_CARDFULLPAN)) {
                    if (!expected(f, PWINFO_CARDFULLPAN))
                        return false;
                    // Unless the record sets "expiry", a typed card number must come with its
                    // expiry date.
                    if (f.number("expiry") == 0 && !answers_.count(PWINFO_CARDEXPDATE))
                        return false;
                } else if (!pinPadDone) {
                    return false;
                }
                break;
            case PWDAT_PPENTRY:
            case PWDAT_PPENCPIN:
            case PWDAT_CARDOFF:
            case PWDAT_CARDONL:
            case PWDAT_PPCONF:
            case PWDAT_PPREMCRD:
            case PWDAT_PPGENCMD:
            case PWDAT_PPDATAPOSCNF:
            case PWDAT_TSTKEY:
                if (!pinPadDone)
                    return false;
                break;
            // Kinds not listed here ask for nothing and count as answered.
            default:
                break;
            }
        }
        return true;
    }

    // Without an "expect" field any value passes. With one, the answer must be present and equal
    // to it.
    bool expected(const Fields &f, uint16_t info) const {
        return !f.has("expect") || (answers_.count(info) && answers_.at(info) == f.text("expect"));
    }

    // Ends the transaction: with the outcome's items, or, when cancelled or short of answers, with the
    // cancel texts.
    int16_t end(int16_t code, bool outcome) {
        // From here addParam and exec are refused until a new transaction starts. params_ is left
        // alone, because the record built below still reads from it.
        inTransaction_ = false;
        pinPad_ = {};
        batch_.clear();
        items_.clear();
        // The cancelled path returns early: nothing is added to the host's transactions and the
        // state isn't saved again. A scripted PWINFO_CNCDSPMSG takes precedence over the default
        // text.
        if (!outcome) {
            for (const auto &[info, value] : current_.set)
                items_[info] = value;
            for (const auto &[info, value] : current_.cancel)
                items_[info] = value;
            if (!items_.count(PWINFO_CNCDSPMSG))
                items_[PWINFO_CNCDSPMSG] =
                    code == PWRET_CANCEL ? "OPERACAO CANCELADA" : "DADOS OBRIGATORIOS NAO INFORMADOS";
            return code;
        }
        // The caller's amount, currency and fiscal reference are echoed first, so that scripted
        // results can replace them.
        for (uint16_t info : {PWINFO_TOTAMNT, PWINFO_CURRENCY, PWINFO_CURREXP, PWINFO_FISCALREF})
            if (params_.count(info))
                items_[info] = params_.at(info);
        for (const auto &[info, value] : current_.result)
            items_[info] = value;
        if (code == PWRET_FROMHOSTPENDTRN) {
            // The host reports the oldest transaction still awaiting confirmation.
            for (const auto &t : state_.transactions)
                if (t.status == "pending") {
                    items_[PWINFO_PNDAUTHSYST] = t.authsyst;
                    items_[PWINFO_PNDVIRTMERCH] = t.virtmerch;
                    items_[PWINFO_PNDREQNUM] = t.reqnum;
                    items_[PWINFO_PNDAUTLOCREF] = t.locref;
                    items_[PWINFO_PNDAUTEXTREF] = t.extref;
                    break;
                }
        } else if (items_.count(PWINFO_CNFREQ) && items_.at(PWINFO_CNFREQ) == "1") {
            // Becomes pending until PW_iConfirmation settles it. The identifiers are read from the
            // items, so the results must already be in place above. The card type is the caller's
            // when it gave one, otherwise the host's.
            HostTransaction t{"pending",
                              current_.oper,
                              item(PWINFO_REQNUM),
                              item(PWINFO_AUTLOCREF),
                              item(PWINFO_AUTEXTREF),
                              item(PWINFO_VIRTMERCH),
                              item(PWINFO_AUTHSYST),
                              param(PWINFO_TOTAMNT),
                              param(PWINFO_FISCALREF),
                              params_.count(PWINFO_CARDTYPE) ? param(PWINFO_CARDTYPE) : item(PWINFO_CARDTYPE),
                              0};
            // A repeated answer names the transaction the host already holds: still one transaction.
            const bool known = std::any_of(
                state_.transactions.begin(), state_.transactions.end(), [&](const HostTransaction &h) {
                    return h.reqnum == t.reqnum && h.locref == t.locref && h.extref == t.extref &&
                           h.virtmerch == t.virtmerch && h.authsyst == t.authsyst;
                });
            if (!known)
                state_.transactions.push_back(t);
        }
        // Arms the repeat for the next transaction of the same operation. The approval is kept
        // whole, so its steps are played again along with its results.
        if (code == PWRET_OK && scenario_.answerTwice && !repeating_ && current_.oper != PWOPER_VERSION) {
            lastApproved_ = current_;
            state_.repeatPending = true;
        }
        if (current_.oper == PWOPER_VOID && code == PWRET_OK) {
            // The original transaction (its network and NSU) is cancelled at the host.
            for (auto &t : state_.transactions)
                if (t.oper != PWOPER_VOID && t.status == "confirmed" &&
                    t.authsyst == param(PWINFO_AUTHSYST) && t.extref == param(PWINFO_TRNORIGNSU)) {
                    t.status = "cancelled";
                    break;
                }
        }
        if (current_.oper == PWOPER_INSTALL && code == PWRET_OK)
            state_.installed = true;
        // One save covers the new record, the repeat flag, the cancellation and the installation.
        state_.save(statePath());
        return code;
    }

    // Looks up with find because operator[] would insert an empty entry, which result would then
    // report as existing data.
    std::string item(uint16_t info) const {
        const auto it = items_.find(info);
        return it == items_.end() ? std::string() : it->second;
    }
    std::string param(uint16_t info) const {
        const auto it = params_.find(info);
        return it == params_.end() ? std::string() : it->second;
    }

    std::string folder_;
    bool initialised_ = false;
    Scenario scenario_;
    std::string scenarioText_; // the scenario file as last read
    State state_;

    bool inTransaction_ = false;
    // lastApproved_ is held in memory only, while the flag that announces the repeat belongs to
    // the saved state.
    Transaction current_, lastApproved_;
    bool repeating_ = false;
    size_t step_ = 0;
    int nothingGiven_ = 0;
    // Given for the whole transaction, given since the last captures, and readable through
    // PW_iGetResult, in that order.
    std::map<uint16_t, std::string> params_, answers_, items_;
    std::vector<Fields> batch_;
    // Keyed by the record's index in batch_, so it must be emptied whenever a new batch is handed
    // out.
    std::map<size_t, int> pinPadResult_;
    PinPadOperation pinPad_;
};

Library &library() {
    // Built on first use and shared by all the exported functions; C++ guarantees that concurrent
    // first calls construct it once.
    static Library lib;
    return lib;
}

// The value as the journal may show it: no card number, expiry or password in the clear.
std::string masked(uint16_t info, const std::string &value) {
    switch (info) {
    case PWINFO_CARDFULLPAN:
        // A 16-digit number keeps its first 6 and last 4 digits with 6 asterisks between. At 10
        // characters or fewer those two parts would reveal everything, so the whole value is
        // masked.
        return value.size() > 10
                   ? value.substr(0, 6) + std::string(value.size() - 10, '*') + value.substr(value.size() - 4)
                   : std::string(value.size(), '*');
    case PWINFO_PPPPWD:
    case PWINFO_CARDEXPDATE:
    case PWINFO_AUTHMNGTUSER:
    case PWINFO_AUTHTECHUSER:
        // A fixed mask, so that the length isn't shown either.
        return "***";
    default:
        return value;
    }
}

std::string text(const char *s) {
    // Gives the journal UTF-8 text and turns a null pointer into an empty string, which a
    // std::string can't be built from.
    return s ? ansiToUtf8(s) : std::string();
}

std::string visible(std::string s) {
    std::string out;
    // Line breaks become the visible pairs \r and \n, so one call stays on one journal line.
    for (char c : s)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Runs one call: serialised, flagged in the journal when it began while another was running, and refused
// with -2487 before PW_iInit unless it is PW_iInit itself.
template <class Body>
int16_t call(const std::string &name, const std::string &args, bool needsInit, Body body) {
    Library &lib = library();
    // The first attempt doesn't wait; its failure is how an overlap is noticed. The blocking lock
    // then follows, so the call still runs alone.
    std::unique_lock lock(lib.mutex, std::try_to_lock);
    const bool overlap = !lock.owns_lock();
    if (overlap)
        lock.lock();
    // Tested with the lock held, so a PW_iInit running in another thread has finished before its
    // result is looked at.
    const int16_t r = needsInit && !lib.initialised() ? static_cast<int16_t>(PWRET_DLLNOTINIT) : body(lib);
    // Written before the lock is released, so lines don't mix and stand in the order in which the
    // calls ran.
    lib.journal(name + "(" + args + ") = " + std::to_string(r), overlap);
    return r;
}

// Shared by the PIN-pad functions that take a record index. They differ only in the kind of
// capture they accept, and none waits: the outcome comes through PW_iPPEventLoop.
int16_t pinPadCall(const char *name, uint8_t kind, uint16_t index) {
    return call(name, std::to_string(index), true, [&](Library &l) { return l.pinPadStart(kind, index); });
}

} // namespace

} // namespace pgweb

using pgweb::call;
using pgweb::Library;

PGWEB_API int16_t PW_iInit(const char *pszWorkingDir) {
    const std::string dir = pgweb::text(pszWorkingDir);
    return call("PW_iInit", dir, false, [&](Library &l) { return l.init(dir); });
}

PGWEB_API int16_t PW_iGetResult(uint16_t iInfo, char *pszData, uint32_t ulDataSize) {
    // The journal shows the item and the buffer size but not the value returned.
    return call("PW_iGetResult", std::to_string(iInfo) + ", " + std::to_string(ulDataSize), true,
                [&](Library &l) { return l.result(iInfo, pszData, ulDataSize); });
}

PGWEB_API int16_t PW_iNewTransac(uint8_t bOper) {
    return call("PW_iNewTransac", std::to_string(bOper), true,
                [&](Library &l) { return l.newTransaction(bOper); });
}

PGWEB_API int16_t PW_iAddParam(uint16_t wParam, const char *pszValue) {
    // The value is stored with the caller's bytes unchanged. Only the journal's copy is converted
    // and masked.
    const std::string value = pszValue ? pszValue : "";
    return call("PW_iAddParam", std::to_string(wParam) + ", " + pgweb::masked(wParam, pgweb::text(pszValue)),
                true, [&](Library &l) { return l.addParam(wParam, value); });
}

PGWEB_API int16_t PW_iExecTransac(PW_GetData vstParam[], int16_t *piNumParam) {
    // The arguments are put together before the body runs, so the journal shows the room the
    // caller offered, not the number of records returned.
    return call("PW_iExecTransac", piNumParam ? std::to_string(*piNumParam) : "null", true,
                [&](Library &l) { return l.exec(vstParam, piNumParam); });
}

#ifndef PGWEB_WITHOUT_REQUIRED
// Building with PGWEB_WITHOUT_REQUIRED leaves this export out, so a caller that looks it up by
// name won't find it.
PGWEB_API int16_t PW_iConfirmation(uint32_t ulResult, const char *pszReqNum, const char *pszLocRef,
                                   const char *pszExtRef, const char *pszVirtMerch, const char *pszAuthSyst) {
    using pgweb::text;
    return call("PW_iConfirmation",
                std::to_string(ulResult) + ", " + text(pszReqNum) + ", " + text(pszLocRef) + ", " +
                    text(pszExtRef) + ", " + text(pszVirtMerch) + ", " + text(pszAuthSyst),
                true, [&](Library &l) {
                    // The identifiers are compared in the caller's own bytes, without the
                    // conversion used for the journal. A null pointer counts as an empty
                    // identifier.
                    auto s = [](const char *p) { return std::string(p ? p : ""); };
                    return l.confirmation(ulResult, s(pszReqNum), s(pszLocRef), s(pszExtRef), s(pszVirtMerch),
                                          s(pszAuthSyst));
                });
}
#endif

PGWEB_API int16_t PW_iIdleProc() {
    // Changes nothing; its trace is the journal line and, if it overlapped another call, the mark
    // on it.
    return call("PW_iIdleProc", "", true, [](Library &) { return static_cast<int16_t>(PWRET_OK); });
}

PGWEB_API int16_t PW_iPPAbort() {
    return call("PW_iPPAbort", "", true, [](Library &l) { return l.abort(); });
}

PGWEB_API int16_t PW_iPPRemoveCard() {
    return call("PW_iPPRemoveCard", "", true, [](Library &l) { return l.removeCard(); });
}

PGWEB_API int16_t PW_iPPEventLoop(char *pszDisplay, uint32_t ulDisplaySize) {
    return call("PW_iPPEventLoop", std::to_string(ulDisplaySize), true,
                [&](Library &l) { return l.eventLoop(pszDisplay, ulDisplaySize); });
}

PGWEB_API int16_t PW_iPPGetCard(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPGetCard", pgweb::PWDAT_CARDINF, uiIndex);
}
PGWEB_API int16_t PW_iPPGetPIN(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPGetPIN", pgweb::PWDAT_PPENCPIN, uiIndex);
}
PGWEB_API int16_t PW_iPPGetData(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPGetData", pgweb::PWDAT_PPENTRY, uiIndex);
}
PGWEB_API int16_t PW_iPPGoOnChip(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPGoOnChip", pgweb::PWDAT_CARDOFF, uiIndex);
}
PGWEB_API int16_t PW_iPPFinishChip(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPFinishChip", pgweb::PWDAT_CARDONL, uiIndex);
}
PGWEB_API int16_t PW_iPPConfirmData(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPConfirmData", pgweb::PWDAT_PPCONF, uiIndex);
}
PGWEB_API int16_t PW_iPPGenericCMD(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPGenericCMD", pgweb::PWDAT_PPGENCMD, uiIndex);
}

PGWEB_API int16_t PW_iPPDisplay(const char *pszMsg) {
    // The message goes to the journal and nowhere else. The scenario decides the result.
    return call("PW_iPPDisplay", pgweb::visible(pgweb::text(pszMsg)), true,
                [](Library &l) { return l.display(); });
}

PGWEB_API int16_t PW_iPPGetUserData(uint16_t uiMessageId, uint8_t bMinLen, uint8_t bMaxLen, int16_t iToutSec,
                                    char *pszData) {
    // The message number, minimum length and timeout are recorded but don't affect the answer; the
    // maximum length limits the text.
    return call("PW_iPPGetUserData",
                std::to_string(uiMessageId) + ", " + std::to_string(bMinLen) + ", " +
                    std::to_string(bMaxLen) + ", " + std::to_string(iToutSec),
                true, [&](Library &l) { return l.userData(bMaxLen, pszData); });
}

// Looked up by callers but never called by them.
PGWEB_API int16_t PW_iGetOperations(uint8_t, void *, int16_t *piNumOperations) {
    // Reports an empty list, unlike PW_iGetOperationsEx, which serves the scenario's operations.
    return call("PW_iGetOperations", "", true, [&](Library &) {
        if (piNumOperations)
            *piNumOperations = 0;
        return static_cast<int16_t>(PWRET_OK);
    });
}
PGWEB_API int16_t PW_iPPWaitEvent(uint32_t *) {
    return call("PW_iPPWaitEvent", "", true, [](Library &) { return static_cast<int16_t>(PWRET_INVCALL); });
}
PGWEB_API int16_t PW_iTransactionInquiry(const char *, char *, uint32_t) {
    return call("PW_iTransactionInquiry", "", true,
                [](Library &) { return static_cast<int16_t>(PWRET_INVCALL); });
}

#ifndef PGWEB_WITHOUT_OPTIONAL
// This group is dropped when PGWEB_WITHOUT_OPTIONAL is defined, which gives callers a library
// without these functions.
PGWEB_API int16_t PW_iPPDataConfirmation(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPDataConfirmation", pgweb::PWDAT_PPDATAPOSCNF, uiIndex);
}
PGWEB_API int16_t PW_iPPTestKey(uint16_t uiIndex) {
    return pgweb::pinPadCall("PW_iPPTestKey", pgweb::PWDAT_TSTKEY, uiIndex);
}
PGWEB_API int16_t PW_iGetOperationsEx(uint8_t bOperType, PW_OperationsEx vstOperations[], int16_t iStructSize,
                                      int16_t *piNumOperations) {
    // The operation type is journalled but doesn't filter the list.
    return call("PW_iGetOperationsEx", std::to_string(bOperType) + ", " + std::to_string(iStructSize), true,
                [&](Library &l) { return l.operations(vstOperations, iStructSize, piNumOperations); });
}
PGWEB_API int16_t PW_iWaitConfirmation() {
    return call("PW_iWaitConfirmation", "", true,
                [](Library &) { return static_cast<int16_t>(PWRET_INVCALL); });
}
PGWEB_API int16_t PW_iPPGetPINBlock(uint8_t, const char *, uint8_t, uint8_t, int16_t, const char *, char *) {
    return call("PW_iPPGetPINBlock", "", true, [](Library &) { return static_cast<int16_t>(PWRET_INVCALL); });
}
#endif
