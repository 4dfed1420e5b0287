// Card payments of the sale through the main window's TEF component (one transaction per card entry,
// recorded in the card sale record, confirmed after the sale's document or undone when the sale stops
// before it), or through the dial-up TEF's manager files.

#include "sale/ControleCartoes.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "fiscal/base/Currency.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "platform/os/Paths.h"
#include "sale/Cupom.h"
#include "sale/PortaTEF.h"
#include "sale/ReceiptPrinter.h"
#include "tef/FscTEFD.h"
#include "tef/FscTEFDPayGoWeb.h"
#include "tef/Venda.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zv::sale {

using base::Currency;
using tef::TStatusVenda;

namespace {

// PayGo Web information codes of the card kind (41: "01" credit, "02" debit) and of the digital wallet.
constexpr uint16_t kInfoTipoCartao = 41;
// The fiscal reference of the transaction: the coupon's number, which the client keeps with the charge.
constexpr uint16_t kInfoReferenciaFiscal = 40;
constexpr uint16_t kInfoCarteiraDigital = 7969;

Currency arredondar2(double v) {
    return Currency::FromRaw(static_cast<int64_t>(std::llround(v * 100.0)) * 100);
}

// The approved response of that network and NSU still waiting: in the component, or in a backup file of
// this sale (its confirmation failed; the start settles it).
bool pendenteNoComponente(tef::TFscTEFD &componente, const tef::TPagamento &p, const std::string &cupom) {
    for (const auto &r : componente.RespostasPendentes())
        if (r->Rede == p.Rede && r->NSU == p.NSU)
            return true;
    for (const auto &gp : componente.GPs())
        for (const std::string &arquivo : gp->ArquivosDeBackup()) {
            auto r = gp->CriarResposta(gp->Tipo());
            try {
                r->LeArquivo(arquivo);
            } catch (const std::exception &) {
                continue;
            }
            if (r->Venda == cupom && r->Rede == p.Rede && r->NSU == p.NSU)
                return true;
        }
    return false;
}

bool comTef(const std::string &codigo) {
    return codigo == "02" || codigo == "03" || codigo == "04" || codigo == "05";
}

// The amount the card was asked for: as recorded, or, in an older record, what it pays with the
// terminal's withdrawal taken out and its discount put back.
Currency valorPedido(const tef::TPagamento &p) {
    if (p.ValorPedido != Currency())
        return p.ValorPedido;
    Currency v = p.ValorPago;
    if (p.Saque > 0)
        v -= Currency::FromDouble(p.Saque);
    if (p.Desconto > 0)
        v += Currency::FromDouble(p.Desconto);
    return v;
}

// The record already holds these cards for this coupon, each approved (still pending in the component)
// or confirmed, each for the amount typed now: charging them again would charge the customer twice.
// The same kinds and total split otherwise are other payments, which the host never charged.
bool cartoesJaPagos(const tef::TVenda &venda, tef::TFscTEFD &componente, const std::string &cupom,
                    const std::vector<std::string> &tipos, const std::vector<Currency> &valores) {
    if (cupom.empty() || venda.Cupom != cupom)
        return false;
    std::vector<const tef::TPagamento *> vivos;
    for (const auto &p : venda.Pagamentos.itens)
        if (!p.Cancelada)
            vivos.push_back(&p);
    if (vivos.size() != tipos.size())
        return false;
    Currency soma;
    for (size_t i = 0; i < tipos.size(); ++i) {
        soma += valores[i];
        const auto &p = *vivos[i];
        if (p.TipoPagamento != tipos[i])
            return false;
        if (!p.Confirmada && !(comTef(p.TipoPagamento) && pendenteNoComponente(componente, p, cupom)))
            return false;
        if (valorPedido(p) != valores[i])
            return false;
    }
    return soma == venda.ValorInicial;
}

} // namespace

ControleCartoes::ControleCartoes(ServicosVenda &servicos, const Cupom &aberto)
    : s_(servicos), aberto_(aberto) {}
ControleCartoes::~ControleCartoes() = default;

app::TVariaveisModulo &ControleCartoes::modulo() {
    return s_.contexto().modulo;
}
app::TVariaveisPrincipal &ControleCartoes::principal() {
    return s_.contexto().principal;
}

// What the open coupon's record still holds of its cards: approved and pending, or confirmed.
ControleCartoes::Retidos ControleCartoes::cartoesRetidos() {
    Retidos r;
    tef::TFscTEFD *componente = tef().FscTEFD1();
    tef::TVenda *venda = tef().Venda();
    const std::string cupom = VendaTef();
    if (!componente || !venda || cupom.empty())
        return r;
    r.registro = std::make_unique<tef::TVenda>(venda->Arquivo());
    r.registro->Ler();
    if (r.registro->Cupom != cupom)
        return r;
    for (const auto &p : r.registro->Pagamentos.itens)
        if (!p.Cancelada && comTef(p.TipoPagamento) &&
            (p.Confirmada || pendenteNoComponente(*componente, p, cupom))) {
            ++r.quantos;
            r.valor += p.ValorPago;
        }
    return r;
}

namespace {
std::string textoRetidos(int quantos, Currency valor) {
    return std::string("Este cupom já tem ") + (quantos == 1 ? "um cartão aprovado" : "cartões aprovados") +
           " (R$ " + base::FormatarValorBr(valor.ToDouble(), "###,###,##0.00") + ")";
}
} // namespace

std::string ControleCartoes::CartoesRetidos(const CartoesVenda &cartoes) {
    const Retidos r = cartoesRetidos();
    if (r.quantos == 0 ||
        cartoesJaPagos(*r.registro, *tef().FscTEFD1(), VendaTef(), cartoes.tipos, cartoes.valores))
        return {};
    return textoRetidos(r.quantos, r.valor) +
           ", que a venda registrará.\r\nOs pagamentos não podem ser alterados: confirme com os mesmos "
           "pagamentos.";
}

std::string ControleCartoes::ValorRetido() {
    if (!modulo().HabTEF || TefDiscadoAtivo())
        return {};
    const Retidos r = cartoesRetidos();
    if (r.quantos == 0)
        return {};
    return textoRetidos(r.quantos, r.valor) +
           ": os itens e o valor do cupom não podem ser alterados.\r\nFinalize a venda com os mesmos "
           "pagamentos ou cancele o cupom.";
}

bool ControleCartoes::CancelaCartoesDoCupom() {
    tef::TFscTEFD *componente = tef().FscTEFD1();
    tef::TVenda *venda = tef().Venda();
    const std::string cupom = VendaTef();
    if (!componente || !venda || cupom.empty())
        return true;
    venda->Ler();
    if (venda->Cupom != cupom)
        return true;
    // What is still pending is undone; then each confirmed card is cancelled at the client.
    componente->SetVendaAtual(cupom);
    tef().CancelarVendaTef();
    CartoesEmAndamento = false;
    venda->Ler();
    for (auto &p : venda->Pagamentos.itens) {
        if (p.Cancelada || !p.Confirmada || !comTef(p.TipoPagamento))
            continue;
        const double valor = p.ValorTransacao > 0 ? p.ValorTransacao : p.ValorPago.ToDouble();
        bool cancelado = false;
        std::string erro;
        try {
            cancelado = componente->CNC(p.Rede, p.NSU, p.DataHoraTransacao, valor, p.Autorizacao);
        } catch (const std::exception &e) {
            erro = e.what();
        }
        contexto().logs.Log("TEF: cancelamento do cartão do cupom " + cupom + " - Rede: " + p.Rede +
                            ", NSU: " + p.NSU + (cancelado ? " cancelado" : " não cancelado " + erro));
        if (!cancelado) {
            dialogos().ExibeDialogo(
                "Não foi possível cancelar o cartão deste cupom (Rede: " + p.Rede + ", NSU: " + p.NSU +
                    ", R$ " + base::FormatarValorBr(valor, "###,###,##0.00") +
                    ").\r\nO cupom continua aberto." + (erro.empty() ? std::string() : "\r\n" + erro),
                "TEF", app::tdtErro);
            return false;
        }
        p.Cancelada = true;
        try {
            venda->Gravar();
        } catch (const std::exception &e) {
            contexto().logs.Log(e.what());
        }
    }
    return true;
}

std::string ControleCartoes::CupomTef() {
    const std::string digitos = app::SomenteNumeros(aberto_.numero);
    return digitos.empty() ? std::string() : app::CompletaZeros(digitos, 6);
}

std::string ControleCartoes::VendaTef() {
    const std::string numero = CupomTef();
    if (numero.empty())
        return {};
    // The day the sale's record is dated with (the coupon's own day).
    const QDate dia = app::DataDoRegistro(aberto_.abertura, principal().DataMovimento).date();
    return numero + "|" + dia.toString(QStringLiteral("yyyyMMdd")).toStdString() + "|" +
           aberto_.abertura.time().toString(QStringLiteral("HHmmss")).toStdString();
}

void ControleCartoes::TratarPagamentoComCartao(const std::vector<std::string> &CartoesTipo,
                                               const std::vector<Currency> &CartoesValor) {
    tef::TFscTEFD *componente = tef().FscTEFD1();
    tef::TVenda *venda = tef().Venda();
    if (!componente || !venda)
        throw std::runtime_error("Pagamento com cartão via TEF indisponível neste caixa");
    if (CartoesTipo.size() != CartoesValor.size())
        throw std::invalid_argument("TratarPagamentoComCartao: tipos e valores de tamanhos diferentes");
    const std::string cupom = VendaTef();
    // Each approved card keeps the sale's name in its backup, which settles it should the till stop.
    componente->SetVendaAtual(cupom);

    // 1. and 2.
    if (!iniciaRegistroCartoes(*componente, *venda, cupom, CartoesTipo, CartoesValor))
        return;

    // 3.
    for (size_t i = 0; i < CartoesTipo.size(); ++i) {
        if (!cobraCartao(*componente, CartoesTipo[i], CartoesValor[i]))
            throw std::runtime_error("Erro na transação TEF");
        registraCartao(*venda, *componente, CartoesTipo[i], CartoesValor[i]);
        // Each card is in the record as soon as it is approved, so a crash cannot lose it.
        try {
            venda->Gravar();
        } catch (const std::exception &e) {
            contexto().logs.Log(e.what());
        }
    }
}

bool ControleCartoes::iniciaRegistroCartoes(tef::TFscTEFD &componente, tef::TVenda &venda,
                                            const std::string &cupom, const std::vector<std::string> &tipos,
                                            const std::vector<Currency> &valores) {
    venda.Clear();
    venda.Ler();
    if (cartoesJaPagos(venda, componente, cupom, tipos, valores)) {
        contexto().logs.Log("TEF: cartões do cupom " + cupom + " já aprovados; nenhuma nova transação");
        CartoesEmAndamento = true;
        return false;
    }
    if (!cupom.empty() && venda.Cupom == cupom)
        // Cards of an earlier try of this coupon that do not match the payments now: undone first.
        tef().CancelarVendaTef();
    const int numero = venda.NumOperacao;
    venda.Clear();
    venda.NumOperacao = numero + 1;
    venda.Cupom = cupom;
    venda.DHInicio = base::DataHoraAtual();
    tef().SetStatusVenda(TStatusVenda::stsIniciada);
    CartoesEmAndamento = true;

    Currency total;
    for (const Currency v : valores)
        total += v;
    venda.ValorInicial = total;
    return true;
}

bool ControleCartoes::cobraCartao(tef::TFscTEFD &componente, const std::string &codigo, Currency valor) {
    tef::TFscTEFDPayGoWeb *payGo = nullptr;
    if (componente.GPAtual() == tef::gpPayGoWeb) {
        payGo = dynamic_cast<tef::TFscTEFDPayGoWeb *>(componente.GP(tef::gpPayGoWeb));
        if (payGo)
            payGo->ParametrosAdicionais().Clear();
    }
    auto parametro = [&](uint16_t info, const char *v) {
        if (payGo)
            payGo->ParametrosAdicionais().SetValueInfo(info, v);
    };
    parametro(kInfoReferenciaFiscal, CupomTef().c_str());
    bool aprovada = true;
    try {
        if (codigo == "02") {
            aprovada = componente.CHQ(valor.ToDouble(), "0", "", "", 'F', "", 0);
        } else if (comTef(codigo)) {
            if (codigo == "03")
                parametro(kInfoTipoCartao, "01");
            else if (codigo == "04")
                parametro(kInfoTipoCartao, "02");
            else
                parametro(kInfoCarteiraDigital, "8");
            aprovada = componente.CRT(valor.ToDouble(), "0", "", 0);
        }
    } catch (...) {
        tef().SetStatusVenda(TStatusVenda::stsEmPagamento);
        throw;
    }
    tef().SetStatusVenda(TStatusVenda::stsEmPagamento);
    return aprovada;
}

void ControleCartoes::registraCartao(tef::TVenda &venda, tef::TFscTEFD &componente, const std::string &codigo,
                                     Currency valor) {
    auto &p = venda.Pagamentos.New();
    p.TipoPagamento = codigo;
    p.ValorPago = valor;
    p.ValorPedido = valor;
    auto &pendentes = componente.RespostasPendentes();
    if (!comTef(codigo) || pendentes.Count() == 0) {
        p.Confirmada = true;
        return;
    }
    // The approved response: the amount the client charged may differ from the one asked (withdrawal,
    // surcharge or discount at the terminal).
    const tef::TFscTEFResp &r = pendentes.Objects(pendentes.Count() - 1);
    p.NSU = r.NSU;
    p.Rede = r.Rede;
    p.RedeCNPJ = r.NFCeSAT.CNPJCredenciadora;
    p.ValorTransacao = r.ValorTotal;
    p.DataHoraTransacao = r.DataHoraTransacaoLocal;
    p.Autorizacao = r.CodigoAutorizacaoTransacao;
    const Currency dif = arredondar2(r.ValorTotal - valor.ToDouble());
    p.Saque = r.Saque;
    if (p.Saque > 0)
        p.ValorPago += Currency::FromDouble(p.Saque);
    else if (dif > Currency()) {
        p.Acrescimo = dif.ToDouble();
        venda.TotalAcrescimo += dif;
    }
    p.Desconto = r.Desconto;
    if (p.Desconto > 0) {
        p.ValorPago -= Currency::FromDouble(p.Desconto);
        venda.TotalDesconto += Currency::FromDouble(p.Desconto);
    } else if (dif < Currency()) {
        p.ValorPago += dif;
    }
}

void ControleCartoes::PagamentoCartoes(const ValoresFechamento &valores, const CartoesVenda &cartoes) {
    UsouTefDiscado = false;
    if (TefDiscadoAtivo()) {
        ValorCartaoVenda = cartoes.totalCartoes;
        ValorChequeVenda = SomaFormas(valores, modulo().FormasCheque);
        if (ValorCartaoVenda > Currency() && !TEF_Pagamento(tef::Tef_Venda_Cartao, ValorCartaoVenda))
            throw std::runtime_error("Erro na transação TEF");
        if (ValorChequeVenda > Currency() && !TEF_Pagamento(tef::Tef_Venda_Cheque, ValorChequeVenda))
            throw std::runtime_error("Erro na transação TEF");
        return;
    }
    if (cartoes.quantidade() == 0)
        return;
    struct Botao {
        ControleCartoes &c;
        explicit Botao(ControleCartoes &cartoes) : c(cartoes) {
            c.CancelarTefVisivel = true;
            c.tela().BotaoCancelarTef(true);
        }
        ~Botao() {
            c.CancelarTefVisivel = false;
            c.tela().BotaoCancelarTef(false);
        }
    } botao(*this);
    TratarPagamentoComCartao(cartoes.tipos, cartoes.valores);
}

void ControleCartoes::DesfazCartoes() {
    if (UsouTefDiscado)
        CancelaTefDiscado();
    if (!CartoesEmAndamento)
        return;
    CartoesEmAndamento = false;
    tef().CancelarVendaTef();
}

void ControleCartoes::FinalizaCartoes() {
    if (!modulo().HabTEF)
        return;
    if (UsouTefDiscado)
        FinalizaTefDiscado();
    // Only the cards of this coupon: a record left by an earlier sale is not this sale's.
    tef::TVenda *venda = tef().Venda();
    if (venda && !venda->Cupom.empty() && venda->Cupom == VendaTef())
        tef().FinalizarVendaTef();
    CartoesEmAndamento = false;
    tela().FotoProduto({});
}

void ControleCartoes::LimpaVendaTef() {
    CartoesEmAndamento = false;
    if (tef::TFscTEFD *componente = tef().FscTEFD1())
        componente->SetVendaAtual("");
    if (tef::TVenda *venda = tef().Venda())
        venda->Clear();
}

bool ControleCartoes::PerguntaChequeTef(const ValoresFechamento &valores) {
    auto &m = modulo();
    if (!m.HabTEF || !(SomaFormas(valores, m.FormasCheque) > Currency()))
        return true;
    bloqueio().Bloquear(false);
    if (!dialogos().CaixaMensagem("O cheque será consultado via TEF?", "Mensagem TEF",
                                  platform::ui::InfoDialogo::Tipo::Pergunta, true))
        return true;
    if (!(MontaCartoes(valores, m).totalCartoes > Currency()))
        return true;
    bloqueio().Bloquear(false);
    return dialogos().CaixaMensagem("O sistema não permite utilizar duas formas de pagamento por TEF! Deseja "
                                    "prosseguir apenas com o cartão?",
                                    "Atenção", platform::ui::InfoDialogo::Tipo::Aviso, true);
}

void ControleCartoes::IniciaTef() {
    if (!modulo().HabTEF)
        return;
    if (TefDiscadoAtivo()) {
        // A dial-up transaction an interrupted sale left behind is undone.
        auto &d = TefDiscado();
        d.TefPreparaCampos();
        d.TefPendente();
        return;
    }
    try {
        tef().ConfigurarTEF();
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao configurar o TEF: ") + e.what());
        dialogos().ExibeDialogo(std::string("Erro ao configurar o TEF: ") + e.what(), "TEF", app::tdtErro);
    }
}

void ControleCartoes::btncancelartefClick() {
    tef().InterromperFluxo();
}

// --- The dial-up TEF: the card and cheque amounts through the manager's files, then the transaction
// confirmed with its voucher on the receipt printer, or undone. -----------------------------------------

bool ControleCartoes::TefDiscadoAtivo() {
    return modulo().HabTEF && contexto().settings.Ler("TEF", "Gerenciador", "PayGo Web") == "discado";
}

tef::TTefDiscado &ControleCartoes::TefDiscado() {
    if (!tefDiscado) {
        tef::HostTefDiscado h;
        h.Aviso = [this](const std::string &texto, const std::string &titulo) {
            bloqueio().Bloquear(false);
            dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso);
        };
        h.Pergunta = [this](const std::string &texto, const std::string &titulo) {
            bloqueio().Bloquear(false);
            return dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso, true);
        };
        h.Mensagem = [this](const std::array<std::string, 4> &linhas, int segundos) {
            tef().MensagemTefDiscado(linhas, segundos);
        };
        h.ProcessarMensagens = [this] { tela().Repintar(); };
        h.Log = [this](const std::string &linha) { contexto().logs.Log(linha); };
        tefDiscado = std::make_unique<tef::TTefDiscado>(contexto().TefDiscado, platform::os::DataRoot(),
                                                        platform::os::PastaDoPrograma() + "TEF_DIAL", h);
        // How long a manager that took a request may take to answer it.
        const int limite = contexto().settings.LerInteiro("TEF", "LimiteRespostaDiscado", 120);
        tefDiscado->LimiteResposta = std::chrono::seconds(limite > 0 ? limite : 120);
    }
    return *tefDiscado;
}

bool ControleCartoes::TEF_Pagamento(tef::TTef_Tipo Tef_tipo, Currency valor) {
    const bool cheque = Tef_tipo == tef::Tef_Venda_Cheque;
    auto &m = modulo();
    m.BandeiraTEF = 0;
    if (m.UsaTefTecban)
        m.BandeiraTEF = static_cast<unsigned char>(tef().EscolheBandeiraTEF(cheque));
    const bool transacaoAntes = UsouTefDiscado;
    UsouTefDiscado = true;
    m.VendedorConfirmado = true;
    auto &d = TefDiscado();
    // The manager's files carry the amount as text: converted there.
    const bool ok = cheque ? d.TEF_Cheque(m.BandeiraTEF, CupomTef(), valor.ToDouble())
                           : d.TEF_Cartao(m.BandeiraTEF, CupomTef(), valor.ToDouble());
    // A manager the operator gave up on took no request of this payment: nothing to undo, unless an
    // earlier payment of the sale went through it.
    if (!ok && d.GerenciadorInativo() && !transacaoAntes)
        UsouTefDiscado = false;
    return ok;
}

std::string
ImprimirComprovanteTefDiscado(const std::string &arquivo,
                              const std::function<std::string(const std::string &)> &imprimirLinha) {
    std::ifstream f(arquivo, std::ios::binary);
    for (std::string linha; std::getline(f, linha);) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (std::string r = imprimirLinha(linha); r != "OK")
            return r;
    }
    return "OK";
}

void ControleCartoes::FinalizaTefDiscado() {
    auto &d = TefDiscado();
    const std::string imp = d.PastaLocal() + "TEF.Imp";
    std::error_code ec;
    if (std::filesystem::exists(imp, ec)) {
        Imprime_display("Impressão comprovante TEF", Cor::Branco);
        const std::string r = ImprimirComprovanteTefDiscado(imp, [this](const std::string &linha) {
            return impressora().ImprimeLinha(principal().PortaImpressora, linha);
        });
        if (r != "OK")
            contexto().logs.Log("Comprovante TEF não impresso: " + r);
    }
    if (contexto().TefDiscado.TefErro != "0") {
        CancelaTefDiscado();
        return;
    }
    // Keyboard and mouse held back while the manager confirms or undoes.
    const EntradaBloqueada bloqueada(bloqueio());
    Imprime_display("Confirmando TEF", Cor::Branco);
    d.TefVerificaAtivo();
    d.TefConfirma();
    UsouTefDiscado = false;
}

void ControleCartoes::CancelaTefDiscado() {
    auto &d = TefDiscado();
    const EntradaBloqueada bloqueada(bloqueio());
    Imprime_display("Cancelando TEF", Cor::Vermelho);
    d.TefVerificaAtivo();
    d.TefNaoConfirma();
    d.TefLimpaArquivos();
    d.TefPendente();
    UsouTefDiscado = false;
}

} // namespace zv::sale
