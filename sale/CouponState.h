#pragma once

#include "fiscal/base/Currency.h"

#include <QDateTime>

#include <array>
#include <string>

namespace zv::sale {

// The coupon's steps. Flags 1 to 5 mirror the CUPOM_TEMP columns, so a coupon resumed after a restart
// does not print a receipt step a second time.
enum IndiceStatus : int {
    kCupomAberto = 0,
    kTotalizado = 1, // TOTALIZADO
    kPago1 = 2,      // PAGO1
    kPago2 = 3,      // PAGO2
    kPago3 = 4,      // PAGO3
    kFinalizado = 5, // FINALIZADO
};

// The CUPOM_TEMP column of a flag (empty for flag 0, which is the row itself).
const char *ColunaStatus(int indice);
// The step name that TEMP_EDIT takes for a flag ("TOTALIZADO", "PAGO1", ...; empty for flag 0).
const char *EtapaStatus(int indice);

// A sum of the coupon rounded as the till rounds it after each change: ABNT, to its decimal places.
base::Currency ArredondaSoma(base::Currency valor, int casas);

// The open coupon: its flags, running sums and numbers. The sums are money, rounded to the till's places
// after each change; the promotions' sum stays as computed until the closing panel rounds it into the
// coupon's discount.
struct CouponState {
    std::array<bool, 6> StatusCupom{};

    base::Currency TotalCupom;
    base::Currency DescontoCupom;
    base::Currency AcrescimoCupom;
    double DescontoPromocaoCupom = 0;
    int QtdItensCupom = 0;
    int ProximoItem = 1;
    int NumAbastecimento = 0;

    int CodVendedorVenda = 0;
    std::string NomeVendedorVenda;

    std::string MascaraValor = "###,###,##0.00";
    std::string MascaraNumero = "########0.00";
    double PrecoTabelaEscolhido = 0;
    bool PesquisaProdutoContinua = false;

    bool Aberto() const { return StatusCupom[kCupomAberto]; }
    // No item, discount or surcharge: opening, resuming and ending a coupon all start from here, so nothing
    // of one sale reaches the next. Flags, masks and the seller are not touched.
    void ZerarValores() {
        TotalCupom = DescontoCupom = AcrescimoCupom = base::Currency();
        DescontoPromocaoCupom = 0;
        QtdItensCupom = 0;
        ProximoItem = 1;
    }
    // The flags of a coupon just opened: open, no step done.
    void FlagsAbertura() { StatusCupom = {true, false, false, false, false, false}; }
    void ZerarFlags() { StatusCupom = {}; }
};

// The payment forms of the closing panel: up to three forms with their amounts and instalments, and
// the exchange voucher taken as payment.
struct Payments {
    struct Slot {
        std::string Forma;
        base::Currency Valor;
        int Parcelas = 0;
    };
    std::array<Slot, 3> Formas{};
    std::string VoucherTroca; // code of the voucher reserved for this sale
    base::Currency ValorVoucher;
    bool VoltarFormas = false;

    void Limpar() { *this = Payments{}; }
};

// The document state that the finishing and the emission routines share.
struct EmissionState {
    int NumeroNFCe = 0;
    bool NFCeAutorizada = false;
    bool NFCeContingencia = false;
    bool ErroGeracaoNFCe = false;
    bool ForcaContingencia = false;
    QDateTime ContingenciaAte;
    int MinutosContingencia = 5;
    bool ModoSAT = false;
    bool ImprimirDocumento = true;
};

} // namespace zv::sale
