#pragma once

#include "fiscal/base/datahora.h"
#include "printing/raw/DadosRecibo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zv::printing {

// The fiscal printers' (ECF) libraries of the four brands the till knows: 1 Bematech ("BEMAFI32.so"),
// 2 Daruma ("Daruma32.so"), 3 CONVECF ("CONVECF.so"), 4 Epson ("InterfaceEpson.so"). Each routine takes
// the brand first and answers in its out text: the value read, "OK", "ERRO" or the printer's message. A
// brand outside 1 to 4 touches no library. A library is loaded from its folder on first use; one that
// cannot be loaded answers "Biblioteca <nome> não encontrada". Nothing here throws.
//
// The program keeps one for its whole run; its variables hold the last call's values. Main thread only.
class TRotinasECF {
public:
    // `tipoImpressora` is read at every call: the printer's clock is asked only on a Fiscal till.
    explicit TRotinasECF(std::function<TImpressora()> tipoImpressora);
    ~TRotinasECF();
    TRotinasECF(const TRotinasECF &) = delete;
    TRotinasECF &operator=(const TRotinasECF &) = delete;

    // Folder the libraries are loaded from; empty means the program folder.
    std::string PastaBibliotecas;
    // The computer's clock, for the date and time of a till without a fiscal printer.
    std::function<base::TDateTime()> Agora = base::DataHoraAtual;

    // Return code of the last library call.
    int UltimoRetornoECF = 0;
    // Acknowledge byte and status bytes of the last status query (brands 1 to 3).
    int ACK = 0;
    int ST1 = 0;
    int ST2 = 0;
    // Text of the last return-code interpretation inside a wrapper.
    std::string BufferECF;

    void NumeroSerieECF(int marca, std::string &texto);
    void NumeroCupomECF(int marca, std::string &texto);
    void ContadorCupomFiscalECF(int marca, std::string &texto);
    void ContadorRelatoriosGerenciaisECF(int marca, std::string &texto);
    void NumeroOperacoesNaoFiscaisECF(int marca, std::string &texto);
    // dd/mm/yyyy hh:mm:ss.
    void DataHoraECF(int marca, std::string &texto);
    // "SIM" or "NAO".
    void CupomFiscalAbertoECF(int marca, std::string &texto);
    // Currency units, "," decimals ("123,45"), "0" when none.
    void GrandeTotalECF(int marca, std::string &texto);
    void VendaBrutaECF(int marca, std::string &texto);
    // The grand total of the last Z reduction.
    void DadosUltimaReducaoECF(int marca, std::string &texto);

    void AbreRelatorioGerencialECF(int marca, const std::string &linha, std::string &resultado);
    void LinhaRelatorioGerencialECF(int marca, const std::string &linha, std::string &resultado);
    void FechaRelatorioGerencialECF(int marca, std::string &resultado);
    void FechaPortaECF(int marca, std::string &resultado);

    // The text of UltimoRetornoECF for the brand ("OK" for success); brand 5 knows only negative codes;
    // other brands leave the text as it is.
    void InterpretaRetornoECF(int marca, std::string &texto);
    // Asks the printer's status and gives its text, "OK" when nothing is wrong.
    void VerificaRetornoECF(int marca, std::string &texto);
    bool EstadoCupomEpson();
    void NumeroSerieEpson(std::string &texto);

private:
    struct Biblioteca;
    // The function of the brand's library; throws (caught by the routines) when it cannot be had.
    void *funcao(int marca, const char *nome);
    template <class F> F *funcao(int marca, const char *nome) {
        return reinterpret_cast<F *>(funcao(marca, nome));
    }
    // Interpretation and status query after a read of brands 1 to 3: "OK" or the text to give.
    std::string conferirLeitura(int marca, bool consultaStatus);
    std::string resultadoComando(int marca);
    // An Epson call's return kept in UltimoRetornoECF; anything but 0 puts its text in `texto`.
    bool epsonAceitou(int retorno, std::string &texto);
    // The Daruma's information 140 (the last reduction's record), or its error in `texto`.
    std::optional<std::string> ultimaReducaoDaruma(std::string &texto);
    void lerContador(int marca, const char *bematech, const char *daruma, const char *convecf,
                     bool statusConvecf, int posicaoEpson, std::string &texto);

    std::function<TImpressora()> tipoImpressora_;
    std::unique_ptr<Biblioteca> bibliotecas_[4];
};

} // namespace zv::printing
