/*
 * Turns the numbered fields of a TEF response into typed properties and keeps the till's own data
 * in field 899 beside them. ConteudoToProperty walks the content once: the tables take the plain
 * fields, a switch takes those that need a rule, and what is left goes to ProcessarTipoInterno.
 * Vouchers, instalments and the kind of operation are derived after that walk, because they depend
 * on counts and codes that may stand anywhere in it. The pending list then uses the resulting
 * amounts to work out what is still to be paid.
 */
#include "tef/FscTEFDResp.h"

#include <algorithm>
#include <charconv>

#include "fiscal/base/texto.h"

namespace zv::tef {

namespace {

using R = TFscTEFResp;

// Fields read straight into a property, by identification and any sequence.
struct CampoTexto {
    int id;
    std::string R::*campo;
};
// A new plain text field needs just a row here. A number listed in this table is consumed by it
// and does not reach the switch in ConteudoToProperty.
constexpr CampoTexto kTextos[] = {
    {0, &R::Header},
    {2, &R::DocumentoVinculado},
    {5, &R::CMC7},
    {7, &R::DocumentoPessoa},
    {9, &R::StatusTransacao},
    {12, &R::NSU},
    {13, &R::CodigoAutorizacaoTransacao},
    {25, &R::NSUTransacaoCancelada},
    {27, &R::Finalizacao},
    {30, &R::TextoEspecialOperador},
    {31, &R::TextoEspecialCliente},
    {32, &R::Autenticacao},
    {33, &R::Banco},
    {34, &R::Agencia},
    {35, &R::AgenciaDC},
    {36, &R::Conta},
    {37, &R::ContaDC},
    {38, &R::Cheque},
    {39, &R::ChequeDC},
    {40, &R::NomeAdministradora},
    {131, &R::Instituicao},
    {132, &R::CodigoBandeiraPadrao},
    {136, &R::BIN},
    {999, &R::Trailer},
};

struct CampoInteiro {
    int id;
    int R::*campo;
};
constexpr CampoInteiro kInteiros[] = {
    {1, &R::ID},
    {4, &R::Moeda},
    {11, &R::TipoTransacao},
    {18, &R::QtdParcelas},
    {28, &R::QtdLinhasComprovante},
};

// Tells the reader which conversion to use: Data goes through AsDate, CarimboDeTempo through
// AsTimeStamp.
enum class TipoData { Data, CarimboDeTempo };
struct CampoData {
    int id;
    TDateTime R::*campo;
    TipoData tipo;
};
constexpr CampoData kDatas[] = {
    {8, &R::DataCheque, TipoData::Data},
    {15, &R::DataHoraTransacaoHost, TipoData::CarimboDeTempo},
    {16, &R::DataHoraTransacaoLocal, TipoData::CarimboDeTempo},
    {24, &R::DataPreDatado, TipoData::Data},
    {26, &R::DataHoraTransacaoCancelada, TipoData::CarimboDeTempo},
};

struct CampoNFCeSAT {
    int id;
    int seq; // -1: any
    std::string TFscTEFRespNFCeSAT::*campo;
};
// Identification 10 is listed for sequence 5 alone, so its other sequences still reach the switch,
// where 0 is Rede and 4 is BIN.
constexpr CampoNFCeSAT kNFCeSAT[] = {
    {10, 5, &TFscTEFRespNFCeSAT::UltimosQuatroDigitos}, {300, 1, &TFscTEFRespNFCeSAT::DataExpiracao},
    {300, 2, &TFscTEFRespNFCeSAT::DonoCartao},          {600, -1, &TFscTEFRespNFCeSAT::CNPJCredenciadora},
    {601, -1, &TFscTEFRespNFCeSAT::Bandeira},           {602, -1, &TFscTEFRespNFCeSAT::Autorizacao},
    {603, -1, &TFscTEFRespNFCeSAT::CodCredenciadora},
};

// Takes off at most one quote at each end. The second test for empty is needed because a text made
// of a single quote is already empty after the first removal.
std::string semAspas(std::string s) {
    if (!s.empty() && s.front() == '"')
        s.erase(0, 1);
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    return s;
}

} // namespace

// The manager kind and the 899 values are copied only when the source is a TFscTEFDResp too;
// otherwise this object keeps its own. The properties are then derived again from the content,
// even on self-assignment.
void TFscTEFDResp::Assign(const TFscTEFResp &Source) {
    if (this != &Source) {
        TFscTEFResp::operator=(Source);
        if (const auto *d = dynamic_cast<const TFscTEFDResp *>(&Source)) {
            TipoGP = d->TipoGP;
            indiceFPG_ECF_ = d->indiceFPG_ECF_;
            ordemPagamento_ = d->ordemPagamento_;
        }
    }
    ConteudoToProperty();
}

// Reads back what SetIndiceFPG_ECF and SetOrdemPagamento write, so both values survive when the
// properties are rebuilt from the fields. Other lines go on to the base class.
void TFscTEFDResp::ProcessarTipoInterno(const TFscTEFLinha &ALinha) {
    if (ALinha.Identificacao() == 899 && ALinha.Sequencia() == 2)
        indiceFPG_ECF_ = ALinha.Informacao().AsString();
    else if (ALinha.Identificacao() == 899 && ALinha.Sequencia() == 3)
        ordemPagamento_ = ALinha.Informacao().AsInteger();
    else
        TFscTEFResp::ProcessarTipoInterno(ALinha);
}

void TFscTEFDResp::Clear() {
    TFscTEFResp::Clear();
    indiceFPG_ECF_.clear();
    ordemPagamento_ = 0;
}

void TFscTEFDResp::SetIndiceFPG_ECF(const std::string &v) {
    indiceFPG_ECF_ = v;
    Conteudo.GravaInformacao(899, 2, v);
}

// The number goes through TFscInformacao so that it is written in the form AsInteger reads back in
// ProcessarTipoInterno.
void TFscTEFDResp::SetOrdemPagamento(int v) {
    ordemPagamento_ = v;
    base::TFscInformacao info;
    info.SetAsInteger(v);
    Conteudo.GravaInformacao(899, 3, info);
}

bool TFscTEFDRespTXT::TransacaoAprovada() const {
    const std::string aparado = base::Aparar(StatusTransacao);
    // The view points into aparado, which therefore has to stay a named local for as long as
    // status is used.
    const std::string_view status = aparado;
    int numero = -1;
    const char *fim = status.data() + status.size();
    // The whole text must be a number: "0" and "00" are approved, "0A" fails because parsing stops
    // before the end, and an empty status fails with an error.
    if (auto [p, erro] = std::from_chars(status.data(), fim, numero); erro == std::errc() && p == fim)
        return numero == 0;
    return status == "P1" || status == "p1";
}

void TFscTEFDRespTXT::ConteudoToProperty() {
    // Emptied first because the loop adds to the date and time and the code below appends to the
    // vouchers; a second run would otherwise pile up on the first.
    DataHoraTransacaoComprovante = 0;
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    bool temParcelas = false;

    for (int i = 0; i < Conteudo.Count(); ++i) {
        const TFscTEFLinha &linha = Conteudo.Linha(i);
        const int id = linha.Identificacao();
        const int seq = linha.Sequencia();
        const auto &info = linha.Informacao();
        bool lido = false;
        for (const auto &c : kTextos)
            if (c.id == id) {
                this->*c.campo = info.AsString();
                lido = true;
            }
        for (const auto &c : kInteiros)
            if (c.id == id) {
                this->*c.campo = info.AsInteger();
                lido = true;
            }
        for (const auto &c : kDatas)
            if (c.id == id) {
                this->*c.campo = c.tipo == TipoData::Data ? info.AsDate() : info.AsTimeStamp();
                lido = true;
            }
        for (const auto &c : kNFCeSAT)
            if (c.id == id && (c.seq < 0 || c.seq == seq)) {
                NFCeSAT.*c.campo = info.AsString();
                lido = true;
            }
        if (lido)
            continue;
        switch (id) {
        case 3:
            ValorTotal = info.AsFloat();
            break;
        case 6:
            TipoPessoa = info.AsString().empty() ? ' ' : info.AsString().front();
            break;
        // Sequence 5 never gets here, since the NFCeSAT table has already taken it.
        case 10:
            if (seq == 0)
                Rede = info.AsString();
            else if (seq == 4)
                BIN = info.AsString();
            break;
        case 14:
            NumeroLoteTransacao = info.AsInt64();
            break;
        // 0 means the shop finances the instalments, 1 the card administrator, and other values
        // neither. Transaction type 40 overrides this further down.
        case 17:
            TipoParcelamento = info.AsInteger();
            ParceladoPor = TipoParcelamento == 0 ? parcLoja : TipoParcelamento == 1 ? parcADM : parcNenhum;
            break;
        // Only notes that instalments exist. Their fields are read after the loop, when
        // QtdParcelas is certain to have been seen.
        case 19:
            temParcelas = true;
            break;
        // The date is the whole part of a TDateTime and the time its fraction, so adding fields 22
        // and 23 gives the full moment in whichever order they come.
        case 22:
            DataHoraTransacaoComprovante += info.AsDate();
            break;
        case 23:
            DataHoraTransacaoComprovante += info.AsTime();
            break;
        default:
            ProcessarTipoInterno(linha);
            break;
        }
    }

    // Vouchers: the first copy has the announced number of lines as they stand; the second goes on
    // until the first blank line; a missing second copy repeats the first.
    if (QtdLinhasComprovante > 0) {
        const int qtd = std::min(QtdLinhasComprovante, 999);
        for (int n = 1; n <= qtd; ++n)
            ImagemComprovante1aVia.push_back(semAspas(LeInformacao(29, n).AsString()));
        // With 20 lines announced, the second copy starts at sequence 21. The blank test comes
        // before the quotes are removed, so a line holding just "" is kept as an empty line and
        // does not end the copy.
        for (int n = qtd + 1; n <= 999; ++n) {
            const std::string v = base::Aparar(LeInformacao(29, n).AsString());
            if (v.empty())
                break;
            ImagemComprovante2aVia.push_back(semAspas(v));
        }
        if (ImagemComprovante2aVia.empty())
            ImagemComprovante2aVia = ImagemComprovante1aVia;
    }

    Confirmar = QtdLinhasComprovante > 0;
    Sucesso = StatusTransacao == "0";

    Parcelas.clear();
    // Field 28's counterpart here is QtdParcelas: sequence n of fields 19, 20 and 21 makes up
    // instalment n, up to 999.
    if (temParcelas)
        for (int n = 1; n <= QtdParcelas && n <= 999; ++n) {
            TFscTEFRespParcela p;
            p.Vencimento = LeInformacao(19, n).AsDate();
            p.Valor = LeInformacao(20, n).AsFloat();
            p.NSUParcela = LeInformacao(21, n).AsString();
            Parcelas.push_back(p);
        }

    switch (TipoTransacao) {
    case 10:
    case 20:
    case 23:
        TipoOperacao = opAvista;
        break;
    case 11:
    case 12:
    case 22:
        TipoOperacao = opParcelado;
        break;
    case 21:
    case 24:
    case 25:
        TipoOperacao = opPreDatado;
        // Read again from sequence 0, because the loop takes field 24 at whatever sequence it
        // finds and the last one would win.
        DataPreDatado = LeInformacao(24, 0).AsDate();
        break;
    case 40:
        TipoOperacao = opParcelado;
        ParceladoPor = parcADM;
        break;
    default:
        TipoOperacao = opOutras;
        break;
    }
    // These ranges are wider than the cases above: 20 to 25 and 40 are debit whatever the
    // operation, 10 to 12 are credit.
    Debito = (TipoTransacao >= 20 && TipoTransacao <= 25) || TipoTransacao == 40;
    Credito = TipoTransacao >= 10 && TipoTransacao <= 12;
}

// Cash withdrawn does not pay for the sale and a discount does. With 100.00 to pay, a response of
// 60.00 that includes 10.00 of Saque and has 5.00 of Desconto covers 55.00 and leaves 45.00.
// Responses with a payment order are left out.
double TFscTEFDRespostasPendentes::SaldoRestante() const {
    double soma = 0;
    for (const auto &r : *this)
        if (const auto *d = dynamic_cast<const TFscTEFDResp *>(r.get()); d && d->OrdemPagamento() == 0)
            soma += d->ValorTotal - d->Saque + d->Desconto;
    // The sum is rounded before the subtraction as well as after it, so that binary fractions
    // built up over several responses cannot shift the result by a cent.
    return ArredondarCentavos(SaldoAPagar - ArredondarCentavos(soma));
}

} // namespace zv::tef
