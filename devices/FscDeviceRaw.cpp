/*
 * Sends data unchanged to a print queue as raw jobs, with CUPS behind a small printer interface. A
 * port string is turned into a position in impressoras_, the queue list last read, and both
 * connecting and sending do this lookup, so a queue added or removed in between is noticed. The
 * lookup tries the exact name first and then the share name of a network printer. The printer
 * interface throws its own errors, which the channel catches while sending in order to log them.
 */
#include "devices/FscDeviceRaw.h"

#include "devices/DeviceTexto.h"
#include "devices/FscDevice.h"

#include <cups/cups.h>

namespace zv::devices {

using namespace texto;

namespace {

class ImpressorasCupsImpl : public IImpressorasRaw {
public:
    std::vector<std::string> Listar() override {
        std::vector<std::string> r;
        cups_dest_t *dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // CUPS also lists instances, which are saved option sets of a queue. Leaving them out
        // names each queue once, and the names are copied before the list is freed.
        for (int i = 0; i < n; ++i)
            if (!dests[i].instance)
                r.emplace_back(dests[i].name);
        cupsFreeDests(n, dests);
        return r;
    }

    int IndicePadrao() override {
        cups_dest_t *dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // pos counts only entries without an instance, to agree with Listar. For A, A/draft and B,
        // with B the default, the result is 1 and not 2.
        int indice = -1, pos = 0;
        for (int i = 0; i < n; ++i) {
            if (dests[i].instance)
                continue;
            if (dests[i].is_default) {
                indice = pos;
                break;
            }
            ++pos;
        }
        cupsFreeDests(n, dests);
        return indice;
    }

    // The steps must run in this order: create the job, start the document, write the data,
    // finish. If starting or writing fails, the job is cancelled so that no incomplete job stays
    // in the queue.
    void ImprimirRaw(const std::string &impressora, const std::string &documento,
                     const std::string &dados) override {
        auto falha = [&](const char *passo) {
            throw EFscDeviceErro("Erro ao imprimir em [" + impressora + "] (" + passo +
                                 "): " + cupsLastErrorString());
        };
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, impressora.c_str(), documento.c_str(), 0, nullptr);
        if (job <= 0)
            falha("cupsCreateJob");
        // The final 1 marks this as the job's last document, so the server need not wait for more.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, impressora.c_str(), job, documento.c_str(), CUPS_FORMAT_RAW,
                              1) != HTTP_STATUS_CONTINUE) {
            cupsCancelJob(impressora.c_str(), job);
            falha("cupsStartDocument");
        }
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.data(), dados.size()) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str());
            cupsCancelJob(impressora.c_str(), job);
            falha("cupsWriteRequestData");
        }
        // IPP success codes end at this value, so anything greater is a failure.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            falha("cupsFinishDocument");
    }
};

// "\\server\share" -> "share" (empty when the name is not a network name).
std::string compartilhamento(const std::string &nome) {
    if (nome.size() < 2 || nome.substr(0, 2) != "\\\\")
        return {};
    // The search starts after the two leading backslashes. In "\\srv\zebra" it finds the one at
    // position 5 and returns "zebra"; "\\srv" has no share and gives an empty string.
    const auto barra = nome.find('\\', 2);
    return barra == std::string::npos ? std::string() : nome.substr(barra + 1);
}

} // namespace

IImpressorasRaw &ImpressorasCups() {
    // Created at the first call and shared by every caller.
    static ImpressorasCupsImpl instancia;
    return instancia;
}

void TFscDeviceRaw::AcharPortasRAW(std::vector<std::string> &AStringList) {
    for (const auto &nome : fpOwner->Impressoras().Listar())
        AStringList.push_back("RAW:" + nome);
}

int TFscDeviceRaw::GetLabelPrinterIndex(const std::string &APrinterName) {
    // The stored list is refreshed first, because the returned position has meaning only in this
    // list.
    impressoras_ = fpOwner->Impressoras().Listar();
    for (size_t i = 0; i < impressoras_.size(); ++i)
        if (impressoras_[i] == APrinterName)
            return static_cast<int>(i);
    return -1;
}

// Returns a position in impressoras_ and throws when no queue fits, so callers do not get -1. The
// "RAW:" prefix is optional and its case does not matter.
int TFscDeviceRaw::GetPrinterIndex() {
    GravaLog("GetPrinterIndex");
    std::string nome = fpPorta;
    if (Maiusculas(nome.substr(0, 4)) == "RAW:")
        nome = nome.substr(4);
    int indice = -1;
    if (nome == "*") {
        indice = fpOwner->Impressoras().IndicePadrao();
        if (indice < 0) {
            if (fpOwner->Impressoras().Listar().empty())
                DoException(EFscDeviceErro("Erro Nenhuma impressora Padrão foi detectada"));
            // Queues exist but none is marked as default, so the first one is used.
            indice = 0;
        }
        impressoras_ = fpOwner->Impressoras().Listar();
    } else {
        indice = GetLabelPrinterIndex(nome);
        // A shared Windows printer, "\\server\share", is the queue of its share name here, and the other
        // way round.
        const std::string minhaParte = Minusculas(compartilhamento(nome));
        // Runs only when the exact match failed, and ignores case. "zebra" finds a listed
        // "\\srv\Zebra", and "\\srv\zebra" finds a queue named "ZEBRA".
        for (size_t i = 0; indice < 0 && i < impressoras_.size(); ++i) {
            const std::string parte = Minusculas(compartilhamento(impressoras_[i]));
            if ((!parte.empty() && parte == Minusculas(nome)) ||
                (!minhaParte.empty() && minhaParte == Minusculas(impressoras_[i])))
                indice = static_cast<int>(i);
        }
        if (indice < 0)
            DoException(EFscDeviceErro("Impressora não encontrada [" + nome + "]"));
    }
    GravaLog("  " + std::to_string(indice));
    return indice;
}

void TFscDeviceRaw::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    TFscDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    // Called for its exception alone: an unknown queue fails at connection and not at the first
    // print.
    GetPrinterIndex();
}

void TFscDeviceRaw::EnviaString(const std::string &AString) {
    GravaLog("  TFscDeviceRaw.EnviaStringWindows");
    const int indice = GetPrinterIndex();
    // The default's position and the list come from separate queries, so the list may have become
    // shorter in between.
    if (indice < 0 || static_cast<size_t>(indice) >= impressoras_.size())
        DoException(EFscDeviceErro("Impressora não encontrada [" + fpPorta + "]"));
    try {
        fpOwner->Impressoras().ImprimirRaw(impressoras_[static_cast<size_t>(indice)],
                                           fpOwner->NomeDocumento(), AString);
    } catch (const EFscDeviceErro &e) {
        // The printer interface has no access to the log, so the error passes through DoException
        // to be recorded before it goes on.
        DoException(e);
    }
}

} // namespace zv::devices
