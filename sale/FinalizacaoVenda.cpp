#include "sale/FinalizacaoVenda.h"

#include "app/Contexto.h"
#include "app/DiscoCheio.h"
#include "app/Utilitarios.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/ControleCartoes.h"
#include "sale/ControleFechamento.h"
#include "sale/ControleImportacao.h"
#include "sale/ControlePosto.h"
#include "sale/CouponNumbering.h"
#include "sale/CouponState.h"
#include "sale/EnvioEmailNota.h"
#include "sale/LimiteConvenio.h"
#include "sale/NotaPendente.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/ReceiptPrinter.h"
#include "sale/RecoveryStore.h"
#include "sale/SaleGrid.h"
#include "sale/TillSettings.h"
#include "sale/VariaveisCliente.h"
#include "sale/VoucherTroca.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace zv::sale {

using platform::db::Query;

namespace {

constexpr const char *kMsgDiscoCheio =
    "Disco cheio! Não há espaço no disco do banco de dados para gravar a venda.\r"
    "O cupom continua aberto: libere espaço no disco e confirme o fechamento de novo.";

// The closing panel's confirm button and focus; a session without the panel (the order module) has neither.
void habilitaConfirmar(ControleFechamento &f, bool habilitado) {
    if (f.telaPainel)
        f.telaPainel->HabilitarConfirmar(habilitado);
}

void focaPainel(ControleFechamento &f, CampoPainel campo) {
    if (f.telaPainel)
        f.telaPainel->Focar(campo);
}

Cor corDisplay(CorDisplay c) {
    switch (c) {
    case CorDisplay::Vermelho:
        return Cor::Vermelho;
    case CorDisplay::Amarelo:
        return Cor::Amarelo;
    case CorDisplay::Branco:
        break;
    }
    return Cor::Branco;
}

// The closing steps on the sale's screen, receipt printer and recovery record.
class PortasSessao : public PortasFechamento {
public:
    PortasSessao(ServicosVenda &s, SaleGrid &grid, RecoveryStore &temp) : s_(s), grid_(grid), temp_(temp) {}
    std::string ImprimeSubtotalCupom(const std::string &tipo, const std::string &modo,
                                     double valor) override {
        return s_.impressora().ImprimeSubtotalCupom(porta(), tipo, modo, valor);
    }
    std::string ImprimeFormaPagamento(const std::string &forma, base::Currency valor) override {
        return s_.impressora().ImprimeFormaPagamento(porta(), forma, valor);
    }
    std::string ImprimeRodapeCupom(const std::string &mensagem, base::Currency pago,
                                   base::Currency troco) override {
        return s_.impressora().ImprimeRodapeCupom(porta(), mensagem, pago, troco);
    }
    bool PerguntaErro(const std::string &texto, const std::string &titulo) override {
        s_.bloqueio().Bloquear(false);
        const bool sim =
            s_.dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Erro, true);
        s_.bloqueio().Bloquear(true);
        return sim;
    }
    void Display(const std::string &texto, CorDisplay cor) override {
        s_.Imprime_display(texto, corDisplay(cor));
    }
    void LinhaGrid(const std::string &texto) override {
        grid_.AdicionarTexto(texto, 0); // a text line of the closing: no item, no sum
    }
    // A step that reaches no paper guards nothing: its mark would cost a synchronous commit of its own
    // only for the sale's records to drop the row moments later. Nor does the footer's: a confirmation
    // clears it at its start and always prints the footer again, so the mark read back at a restart is
    // never used.
    void MarcaPasso(const std::string &passo) override {
        if (s_.impressora().ImprimeFechamento() && passo != "FINALIZADO")
            temp_.TEMP_EDIT(passo);
    }
    void ProcessaMensagens() override { s_.tela().Repintar(); }

private:
    std::string porta() const { return s_.contexto().principal.PortaImpressora; }
    ServicosVenda &s_;
    SaleGrid &grid_;
    RecoveryStore &temp_;
};

// The totals the receipt's subtotal and footer print.
class VendaRecibo : public printing::IVendaRecibo {
public:
    VendaRecibo(base::Currency totalCupom, base::Currency crediario, base::Currency totalPagar)
        : total_(totalCupom), crediario_(crediario), pagar_(totalPagar) {}
    base::Currency TotalCupom() const override { return total_; }
    base::Currency ValorCrediario() const override { return crediario_; }
    base::Currency TotalPagar() const override { return pagar_; }

private:
    base::Currency total_, crediario_, pagar_;
};

} // namespace

FinalizacaoVenda::FinalizacaoVenda(VendaFinalizacao venda)
    : servicos_(venda.servicos), s_(venda.passos), cupomAberto(venda.aberto), estadoCupom(venda.cupom),
      grid(venda.grid), emissao(venda.emissao), parametros(venda.parametros), temp(venda.temp),
      notaPendente(venda.notaPendente), emissores(venda.emissores), fechamento(venda.fechamento),
      cartoes(venda.cartoes), posto(venda.posto), importacao(venda.importacao), envioEmail(venda.envioEmail) {
}

app::TVariaveisModulo &FinalizacaoVenda::modulo() const {
    return servicos_.contexto().modulo;
}
app::TVariaveisPrincipal &FinalizacaoVenda::principal() const {
    return servicos_.contexto().principal;
}
app::Tfrmmodulo &FinalizacaoVenda::dados() const {
    return *servicos_.contexto().frmmodulo;
}
platform::db::Conexao &FinalizacaoVenda::conexao() const {
    return servicos_.contexto().frmmodulo->Local();
}

int FinalizacaoVenda::parametro(const char *coluna) const {
    return dados().RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", modulo().CodCaixa);
}
std::string FinalizacaoVenda::parametroTexto(const char *coluna) const {
    return dados().RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", modulo().CodCaixa);
}

void FinalizacaoVenda::liberaConfirmar() {
    habilitaConfirmar(fechamento, true);
    focaPainel(fechamento, CampoPainel::bt_confirmar_fechamento);
    bloqueio().Bloquear(false);
}

bool FinalizacaoVenda::recusa(const std::string &texto) {
    Imprime_display(texto, Cor::Vermelho);
    pausa().Pausar(1500);
    Imprime_display_anterior();
    liberaConfirmar();
    return false;
}

namespace {

// The panel's amounts with the payments and change the coupon's issued CF-e carries: the CF-e stands as
// issued, so the receipt and the records say what it says, whatever the panel was retyped to.
ValoresFechamento ValoresDoDocumento(const ValoresFechamento &painel, const Cupom &aberto) {
    if (!aberto.documento || aberto.tipoDocumento != TipoDocumento::SAT || !aberto.pagamentosDocumento)
        return painel;
    ValoresFechamento v = painel;
    const auto &d = *aberto.pagamentosDocumento;
    for (size_t n = 0; n < v.pagamentos.size(); ++n)
        v.pagamentos[n] = {d.pagamentos[n].forma, d.pagamentos[n].valor, d.pagamentos[n].parcelas};
    v.totalizador = d.pago;
    v.troco = d.troco;
    return v;
}

} // namespace

bool FinalizacaoVenda::Confirmar(const ValoresFechamento &painel, int tipoDescAcre) {
    // A sale already recorded (or no coupon at all) has nothing left to confirm.
    if (!estadoCupom.Aberto())
        return false;
    const ValoresFechamento v = ValoresDoDocumento(painel, cupomAberto);
    bloqueio().Bloquear(true);
    focaPainel(fechamento, CampoPainel::ED_FOCUS);
    habilitaConfirmar(fechamento, false);
    estadoCupom.StatusCupom[kFinalizado] = false;

    if (!verificacoes(v))
        return false;
    // From here to the sale's records the settings are read once.
    const app::Tfrmmodulo::LeituraUnicaParametros parametros(dados());
    // The document and the records are made from this one value of the coupon.
    Cupom cupom = CupomDaSessao(cupomAberto, v);
    // A document issued by an earlier confirmation of this coupon as it stands is the sale's document:
    // never a second.
    if (!cupomAberto.documento)
        s_.AcertaCancelamentosPendentes();
    if (!cupomAberto.documento && !emiteDocumento(cupom)) {
        // No document, no sale: the cards charged for it are undone (once issued, they stay with it).
        if (!cupomAberto.documento)
            cartoes.DesfazCartoes();
        return false;
    }
    cartoes.FinalizaCartoes();
    if (!cartoes.PerguntaChequeTef(v)) {
        liberaConfirmar();
        return false;
    }

    const DadosFechamento dados = dadosFechamento(v, tipoDescAcre);
    PortasSessao portas(servicos_, grid, temp);
    VendaRecibo venda(cupomAberto.total, SomaFormas(v, modulo().FormasCreditoLoja), v.totalPagar);
    impressora().SetVenda(&venda);
    FechamentoCupom fechamento(portas, estadoCupom.StatusCupom);
    ResultadoRecibo resultado;
    try {
        resultado = fechamento.ImprimeRecibo(dados);
    } catch (const std::exception &e) {
        impressora().SetVenda(nullptr);
        contexto().logs.Log(std::string("Erro na venda: ") + e.what() + " 1");
        if (!modulo().ModuloAtivo)
            dialogos().ExibeDialogo(e.what(), "Zorvana PDV - Point:1", app::tdtErro);
        liberaConfirmar();
        return false;
    }
    impressora().SetVenda(nullptr);
    if (resultado == ResultadoRecibo::Interrompido) {
        if (fechamento.ParouNoRodape()) {
            auto &m = modulo();
            m.RefPreVenda.clear();
            m.RefDAV.clear();
            m.RefAbastecimento.clear();
            m.CabecalhoMesa.clear();
        }
        liberaConfirmar();
        return false;
    }
    const std::optional<RegistroGerencial> gerencial = comprovanteCrediario(v, cupom);
    return gravaVenda(v, cupom, gerencial);
}

namespace {

std::string esquerda(const std::string &texto, int n) {
    return QString::fromStdString(texto).leftJustified(n, ' ', true).toStdString();
}
std::string direita(const std::string &texto, int n) {
    return QString::fromStdString(texto).rightJustified(n, ' ', true).toStdString();
}
std::string centro(const std::string &texto, int n) {
    const QString t = QString::fromStdString(texto);
    if (t.size() >= n)
        return t.left(n).toStdString();
    const auto antes = (n - t.size()) / 2;
    return (QString(antes, ' ') + t).leftJustified(n, ' ').toStdString();
}
std::string zeros(const std::string &texto, int n) {
    return QString::fromStdString(texto).rightJustified(n, '0').toStdString();
}

} // namespace

std::vector<std::string> FinalizacaoVenda::segundaViaCupom(const Cupom &c) const {
    const auto &m = modulo();
    const int casas = m.CasasDecimais;
    auto valor = [&](auto x, int n) { return direita(FormataValorVenda(x, casas), n); };
    auto quantia3 = [](auto x, int n) { return direita(base::FormatarValorBr(x, "###,###,##0.000"), n); };
    const std::string tracos(48, '-');
    std::vector<std::string> l{
        centro("S E G U N D A   V I A    D O    C U P O M", 48),
        centro("No: " + c.numero +
                   " Data:" + principal().DataMovimento.toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                   " Hora:" + relogio().Agora().toString(QStringLiteral("hh:mm:ss")).toStdString(),
               48),
        tracos,
        "Item Codigo        Descricao",
        "                    Qtde Un.  Vl.Unit    Vl.Item",
        tracos};
    for (const ItemCupom *item : c.vivos()) {
        l.push_back(zeros(std::to_string(item->numero), 3) + " " + zeros(item->codigo, 13) + " " +
                    esquerda(item->descricao, 30));
        l.push_back(std::string(14, ' ') + quantia3(item->quantidade, 10) + esquerda(item->unidade, 2) + " " +
                    quantia3(item->unitario, 10) + valor(item->total, 11));
        if (item->desconto > base::Currency())
            l.push_back("              Desconto:  -" + valor(item->desconto, 8));
        if (item->acrescimo > base::Currency())
            l.push_back("              Acréscimo: +" + valor(item->acrescimo, 8));
    }
    l.push_back(tracos);
    l.push_back("                   Subtotal do Cupom:" + valor(c.total, 11));
    l.push_back("                            Desconto:" + valor(c.desconto, 11));
    l.push_back("                           Acrescimo:" + valor(c.acrescimo, 11));
    l.push_back("                      Total do Cupom:" + valor(c.totalPagar, 11));
    l.push_back(tracos);
    for (const auto &p : c.pagamentos)
        if (!p.forma.empty())
            l.push_back(esquerda(p.forma + ":", 20) + " " + valor(p.valor, 11));
    l.push_back(" ");
    l.push_back(" ");
    return l;
}

std::optional<RegistroGerencial> FinalizacaoVenda::comprovanteCrediario(const ValoresFechamento &v,
                                                                        const Cupom &cupom) {
    auto &m = modulo();
    if (!m.CadastraCred || !(SomaFormas(v, m.FormasCreditoLoja) > base::Currency()) ||
        m.ComprovanteCrediario != 1)
        return std::nullopt;
    auto &imp = impressora();
    const std::string porta = principal().PortaImpressora;
    // Yes/No with the error icon; true for Yes.
    auto tentarDeNovo = [&](const std::string &texto) {
        bloqueio().Bloquear(false);
        const bool sim = dialogos().CaixaMensagem(texto, "Erro", platform::ui::InfoDialogo::Tipo::Erro, true);
        bloqueio().Bloquear(true);
        return sim;
    };

    Imprime_display("Aguarde! Imprimindo Comprovante...", Cor::Branco);
    RegistroGerencial g;
    std::string retorno;
    for (;;) {
        retorno = imp.ImprimeLinhaCentralizada(porta, centro("CREDIÁRIO", 48));
        g.coo = cupomAberto.numero;
        g.gnf = m.GNF;
        g.grg = m.GRG;
        if (retorno == "OK" || !tentarDeNovo("Não foi possível abrir o comprovante de Crediário\rMensagem: " +
                                             retorno + "\rDeseja tentar outra vez?"))
            break;
    }
    if (m.ComprovanteCrediarioProduto == 1)
        for (const auto &linha : segundaViaCupom(cupom))
            retorno = imp.ImprimeLinha(porta, linha);
    if (retorno != "OK") {
        Imprime_display("Erro na impressaão do crediário!", Cor::Vermelho);
        return std::nullopt;
    }
    for (;;) {
        retorno = imp.AvancaPapel(porta);
        if (retorno == "OK")
            break;
        if (!tentarDeNovo("Não foi possível finalizar o comprovante de Crediário!\rMensagem: " + retorno +
                          "\rDeseja tentar outra vez?"))
            return std::nullopt;
    }
    const QDateTime agora = relogio().Agora();
    g.dia = agora.date();
    g.hora = agora.time();
    return g;
}

bool FinalizacaoVenda::verificacoes(const ValoresFechamento &v) {
    auto &m = modulo();
    // Told before anything is charged, issued or printed: the coupon stays open as it is, and confirming
    // again once there is room records it.
    if (app::DiscoCheio(contexto())) {
        contexto().logs.Log("Venda não gravada: disco do banco de dados cheio");
        bloqueio().Bloquear(false);
        dialogos().ExibeDialogo(kMsgDiscoCheio, "Zorvana", app::tdtErro);
        liberaConfirmar();
        return false;
    }
    if (const std::string r = VerificaPagamentos(v, m); !r.empty())
        return recusa(r);
    // Read again before anything is issued: a voucher another instance redeemed meanwhile pays nothing.
    if (const std::string r =
            VerificaTroca(v, cupomAberto.voucherTroca,
                          ValorVoucherAberto(conexao(), cupomAberto.voucherTroca), m.FormasDinheiro);
        !r.empty())
        return recusa(r);
    // Items of a document this till does not hold (or of an undone import): sold, they would be sold
    // again with the document.
    if (importacao.CupomNaoVendavel())
        return recusa(kMsgImportacaoDesfeita);
    try {
        // A note cancelled at the authority is never the document of a live sale.
        if (const std::string r = s_.NotaDoCupomCancelada(); !r.empty()) {
            bloqueio().Bloquear(false);
            dialogos().ExibeDialogo(r, "NFCe", app::tdtErro);
            liberaConfirmar();
            return false;
        }
        // Cards already charged for this coupon stay its payments: no other payments replace them.
        if (const std::string r = cartoes.CartoesRetidos(MontaCartoes(v, m)); !r.empty()) {
            bloqueio().Bloquear(false);
            dialogos().ExibeDialogo(r, "TEF", app::tdtInfo);
            liberaConfirmar();
            return false;
        }
        const ConsumidorCupom &cliente = cupomAberto.consumidor;
        if (SomaFormas(v, m.FormasConvenio) > 0 && !cliente.codigo.empty() &&
            LimiteConvenioAtingido(conexao(), dados().Conexao_server.get(), cliente.codigo,
                                   cupomAberto.total.ToDouble())) {
            bloqueio().Bloquear(false);
            dialogos().ExibeDialogo("O cliente " + cliente.nome + " atingiu o limite de compras em convênio.",
                                    "", app::tdtInfo);
            Imprime_display_anterior();
            liberaConfirmar();
            return false;
        }
        const CartoesVenda cartoesVenda = MontaCartoes(v, m);
        if (const std::string r = VerificaCartoes(v, cartoesVenda); !r.empty()) {
            Imprime_display(r, Cor::Vermelho);
            pausa().Pausar(1500);
            Imprime_display_anterior();
            habilitaConfirmar(fechamento, true);
            bloqueio().Bloquear(false);
            return false;
        }
        if (EscolheuTef(v))
            m.HabTEF = true;
        if (m.HabTEF) {
            // The cards name the number the sale will be recorded under: fixed before any is charged.
            fixaNumero();
            bloqueio().Bloquear(false);
            cartoes.PagamentoCartoes(v, cartoesVenda);
        }
    } catch (const std::exception &e) {
        cartoes.DesfazCartoes();
        liberaConfirmar();
        dialogos().ExibeDialogo(
            std::string("Todas as operações foram canceladas, favor tentar novamente. Errp: \\n") + e.what(),
            "TEF", app::tdtErro);
        return false;
    }
    return true;
}

void FinalizacaoVenda::fixaNumero() {
    // The number the sale will be recorded under is fixed before its document is written, so the
    // receipt's file and the record name the same number.
    std::string numero = cupomAberto.numero;
    if (!cupomAberto.numeroDigitado.empty()) {
        const std::string digitos = app::SomenteNumeros(cupomAberto.numeroDigitado);
        if (!digitos.empty())
            numero = app::CompletaZeros(digitos, 6);
    }
    // A typed number may be one a finished coupon already holds: the sale takes the next free one, so its
    // document never overwrites that coupon's file.
    adotaNumero(CouponNumbering(conexao()).NumeroLivre(numero));
}

void FinalizacaoVenda::adotaNumero(const std::string &numero) {
    cupomAberto.numero = numero;
}

void FinalizacaoVenda::erroNoDocumento(const std::string &texto) {
    bloqueio().Bloquear(false);
    if (modulo().ModuloAtivo)
        contexto().logs.Log(texto);
    else
        dialogos().CaixaMensagem("Essa ação gerou o erro:\r\n" + texto, "Zorvanatec",
                                 platform::ui::InfoDialogo::Tipo::Erro);
    fechamento.OcultaPainelFechamento();
    tela().MenuAtivo("pop_principal");
    tela().HabilitarAreaItens(true);
    tela().FocarEntrada();
    habilitaConfirmar(fechamento, true);
    focaPainel(fechamento, CampoPainel::bt_confirmar_fechamento);
}

bool FinalizacaoVenda::emiteDocumento(Cupom &cupom) {
    auto &m = modulo();
    auto &e = emissao;

    bool fiscal = parametros.AtivaNFiscal == principal().InstanciaFiscal;
    if (parametros.NfceSat == 1)
        e.ModoSAT = true;
    int perguntar = 0;
    AjustesEmissao ajustes;
    // The settings' row, the number's check and the document's settings in one transaction (each commit is a
    // synchronous write), which an emission that goes on with it commits with its own reads; never held
    // across a question.
    std::optional<platform::db::Transaction> leitura;
    const auto encerraLeitura = [&leitura] {
        if (leitura && leitura->ativa())
            leitura->commit();
        leitura.reset();
    };
    try {
        leitura.emplace(conexao());
        perguntar = parametro("PERGUNTAR_NFCE");
        // The number is fixed before the document names it.
        fixaNumero();
        ajustes = AjustesDaVenda(contexto(), emissao);
        if (perguntar == 0)
            encerraLeitura();
    } catch (const std::exception &ex) {
        leitura.reset();
        contexto().logs.Log(std::string("Erro na leitura dos parâmetros da venda: ") + ex.what());
        bloqueio().Bloquear(false);
        dialogos().ExibeDialogo(std::string("Erro ao Gravar no banco") + ex.what(), "Zorvanatec",
                                app::tdtErro);
        liberaConfirmar();
        return false;
    }
    cupom.numero = cupomAberto.numero;
    if (perguntar == 0)
        fiscal = !dialogos().ExibeDialogo("Cancelar impressão de Nota Fiscal?", "Zorvanatec",
                                          app::tdtPergunta, true);
    TipoDocumento tipo = EscolheDocumento(fiscal, parametros.NfceSat == 1);
    EmissorDocumento *emissor = emissores.Para(tipo);
    if (!emissor) {
        leitura.reset();
        return recusa(std::string("Emissão de ") + NomeDocumento(tipo) + " indisponível neste caixa");
    }
    bloqueio().Bloquear(true);

    static const char *const kPreparando[] = {"          AGUARDE...  PREPARANDO NFC-E",
                                              "          AGUARDE...  GRAVANDO CF-E NO BANCO",
                                              "          AGUARDE...  PREPARANDO COMPROVANTE"};
    static const char *const kGravando[] = {"          AGUARDE...  GRAVANDO NFC-E NO BANCO",
                                            "          AGUARDE...  GRAVANDO CF-E NO BANCO",
                                            "          AGUARDE...  GRAVANDO COMPROVANTE NO BANCO"};
    const auto i = static_cast<size_t>(tipo);
    if (tipo == TipoDocumento::NFCe)
        Imprime_display("          AGUARDE...  CONFIGURANDO NFC-E", Cor::Branco);
    Imprime_display(kPreparando[i], Cor::Branco);
    tela().Repintar();

    DocumentoEmitido doc;
    try {
        if (!emissor->ContinuaLeitura())
            encerraLeitura();
        PortaEmissaoVenda porta(servicos_, temp, notaPendente, emissao);
        doc = emissor->Emitir(cupom, ajustes, porta);
        encerraLeitura();
        if (EmissorDocumento *recibo = comprovanteNoLugarDaNota(doc, tipo, perguntar)) {
            tipo = TipoDocumento::Comprovante;
            emissor = recibo;
            Imprime_display(kPreparando[static_cast<size_t>(tipo)], Cor::Branco);
            doc = recibo->Emitir(cupom, ajustes, porta);
        }
    } catch (const std::exception &ex) {
        leitura.reset();
        erroNoDocumento(ex.what());
        return false;
    }
    if (!doc.sucesso) {
        m.MensagemErroNota = !doc.mensagemNota.empty() ? doc.mensagemNota
                             : tipo == TipoDocumento::NFCe && !doc.erroGeracao
                                 ? "Erro na Sefaz, Favor tentar novamente"
                                 : "Erro na Geração de nota, Favor tentar novamente";
        if (!doc.erro.empty())
            contexto().logs.Log(std::string("Erro na emissão do ") + NomeDocumento(tipo) + ": " + doc.erro);
        return recusa(m.MensagemErroNota);
    }
    // From here on the document belongs to the open coupon, whatever happens to its printing. An offline
    // note is bound to the coupon already, committed before its file was written: after a stop the next
    // confirmation takes that file as the coupon's note, so its row is left as it stands rather than
    // cost a synchronous commit of its own moments before the sale's records drop it.
    cupomAberto.documento = doc;
    cupomAberto.tipoDocumento = tipo;
    if (!(tipo == TipoDocumento::NFCe && doc.contingencia && !doc.autorizada))
        s_.GuardaDocumentoCupom();
    if (tipo == TipoDocumento::SAT)
        guardaPagamentosDocumento(cupom);
    for (const auto &[texto, titulo] : doc.avisos)
        dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso);

    Imprime_display(kGravando[static_cast<size_t>(tipo)], Cor::Branco);
    tela().Repintar();
    try {
        if (doc.autorizada || doc.contingencia || tipo == TipoDocumento::SAT)
            imprimeDocumento(*emissor, doc, tipo, cupom);
    } catch (const std::exception &ex) {
        erroNoDocumento(ex.what());
        return false;
    }
    bloqueio().Bloquear(true);
    return true;
}

EmissorDocumento *FinalizacaoVenda::comprovanteNoLugarDaNota(const DocumentoEmitido &doc, TipoDocumento tipo,
                                                             int perguntar) {
    // Only where the settings let the operator choose the receipt at each sale ("Cancelar impressão de Nota
    // Fiscal?"); elsewhere the message already told what to do.
    if (tipo != TipoDocumento::NFCe || !doc.certificadoVencido || perguntar != 0 || modulo().ModuloAtivo)
        return nullptr;
    EmissorDocumento *recibo = emissores.Para(TipoDocumento::Comprovante);
    if (!recibo)
        return nullptr;
    bloqueio().Bloquear(false);
    const bool sim = dialogos().ExibeDialogo("Certificado digital vencido: a NFC-e desta venda não pode ser "
                                             "emitida.\r\nEmitir o comprovante não fiscal no lugar dela?",
                                             "Zorvanatec", app::tdtPergunta, true);
    bloqueio().Bloquear(true);
    return sim ? recibo : nullptr;
}

void FinalizacaoVenda::guardaPagamentosDocumento(const Cupom &emitido) {
    cupomAberto.pagamentosDocumento =
        Cupom::PagamentosDocumento{emitido.pagamentos, emitido.pago, emitido.troco};
    try {
        temp.GuardaCupom(cupomAberto);
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao guardar os pagamentos do CF-e: ") + e.what());
    }
}

void FinalizacaoVenda::imprimeDocumento(EmissorDocumento &emissor, const DocumentoEmitido &doc,
                                        TipoDocumento tipo, const Cupom &cupom) {
    auto &m = modulo();
    auto &p = principal();
    ImpressaoDocumento o;
    const std::string pasta = platform::os::PastaDoPrograma();
    if (tipo != TipoDocumento::SAT) {
        const char *base = tipo == TipoDocumento::NFCe ? "DANFeNFCe" : "DANFeComprovante";
        o.modelo =
            parametro("CONFERE_CASA_DECIMAL") != 0
                ? platform::os::JuntarCaminho(pasta, "Report/DANFeNFCePosto.fr3")
                : platform::os::JuntarCaminho(pasta, "Report/" + std::string(base) + m.SufixoDanfe + ".fr3");
        o.impressora = p.PortaImpressora;
        o.troco = cupom.troco;
        if (parametro("NFCE_GERAR_PDF") == 0)
            o.pastaPdf = parametroTexto("NFCE_PASTA_PDF");
    }
    const std::string logo = parametroTexto("CAMINHO_LOGO");
    if (!logo.empty() && QFileInfo::exists(QString::fromStdString(logo)))
        o.logo = logo;
    o.copias = m.DanfeCopias > 0 ? m.DanfeCopias : 1;
    o.resumido = parametro("NFCE_TIPO_DANFE") != 1;
    if (parametro("NFCE_MOSTRAPREVIEW_DANFE") == 0 && tipo != TipoDocumento::SAT) {
        bloqueio().Bloquear(false);
        o.preview = true;
        emissor.Imprimir(doc, o);
        return;
    }
    if (emissao.ImprimirDocumento) {
        if (parametro("PERGUNTA_IMPRESSAO") == 0) {
            bloqueio().Bloquear(false);
            if (dialogos().ExibeDialogo("Deseja imprimir o cupom?", "Zorvanatec", app::tdtPergunta))
                emissor.Imprimir(doc, o);
            else if (p.GavetaImpressora == app::TGavetaImpressora::GavImpNaoFiscal)
                impressora().AbreGaveta(p.PortaGaveta);
        } else {
            emissor.Imprimir(doc, o);
        }
    }
    if (parametro("PERGUNTA_DELIVERY") == 0)
        relatorioDelivery();
    bloqueio().Bloquear(true);
}

// The delivery slip with the sale's customer, when the operator says the sale is a delivery.
void FinalizacaoVenda::relatorioDelivery() {
    bloqueio().Bloquear(false);
    if (!dialogos().ExibeDialogo("É Delivery?", "Zorvanatec", app::tdtPergunta, true))
        return;
    Query q(conexao(), "select * from cliente where codigo = :codigo");
    q.bind(":codigo", cupomAberto.consumidor.codigo).exec();
    Windows::Variaveis variaveis = VariaveisCliente(q.next() ? &q : nullptr);
    variaveis.emplace_back("numero_cupom", cupomAberto.numero);
    variaveis.emplace_back(
        "total", s_.FormataValor(estadoCupom.MascaraValor, fechamento.painel.TotalPagar.ToDouble()));
    janelas().ImprimirRelatorio("delivery.fr3", variaveis);
}

DadosFechamento FinalizacaoVenda::dadosFechamento(const ValoresFechamento &v, int tipoDescAcre) const {
    const auto &m = modulo();
    DadosFechamento d;
    d.valores = v;
    d.tipoDescAcre = tipoDescAcre;
    d.totalCupom = cupomAberto.total;
    d.casasDecimais = m.CasasDecimais;
    d.destinatario = cupomAberto.consumidor;
    d.consumidorCPF = cupomAberto.identificacao.ConsumidorCPF;
    d.consumidorNome = cupomAberto.identificacao.ConsumidorNome;
    d.identificaVendedor = m.IdentificaVendedor == 0;
    d.codVendedor = cupomAberto.codVendedor;
    d.nomeVendedor = cupomAberto.nomeVendedor;
    d.modoPosto = m.ModoPosto;
    d.placa = cupomAberto.veiculo.Placa;
    d.km = cupomAberto.veiculo.Km;
    d.nomeVendedorCupom = cupomAberto.veiculo.NomeVendedorCupom;
    d.refPreVenda = m.RefPreVenda;
    d.refDAV = m.RefDAV;
    d.refAbastecimento = m.RefAbastecimento;
    d.cabecalhoMesa = m.CabecalhoMesa;
    return d;
}

RegistroVenda FinalizacaoVenda::registroVenda(const Cupom &c) const {
    RegistroVenda r;
    r.cupom = c;
    for (size_t n = 0; n < 3; ++n) {
        const auto &p = c.pagamentos[n];
        r.formas[n] = {p.forma, p.valor, dados().tbeFormaparaIntTipo(p.forma)};
    }
    r.cupom.tipoDocumento = cupomAberto.tipoDocumento;
    r.cupom.documento = *cupomAberto.documento;
    return r;
}

bool FinalizacaoVenda::gravaVenda(const ValoresFechamento &v, const Cupom &cupom,
                                  const std::optional<RegistroGerencial> &gerencial) {
    Imprime_display("Aguarde!Finalizando Venda!", Cor::Branco);
    RegistroVenda registro = registroVenda(cupom);
    // The managerial row of a printed crediário receipt is written with the sale, in its transaction.
    registro.gerencial = gerencial;
    SaleRecordWriter escritor(contexto(), conexao());
    std::string erro, etapa;
    // An issued NFC-e may go to the consumer by e-mail once the sale stands.
    const bool notaEmitida =
        cupomAberto.tipoDocumento == TipoDocumento::NFCe && registro.cupom.documento->sucesso;
    for (int tentativa = 1; tentativa <= kTentativasGravacao; ++tentativa) {
        try {
            escritor.Gravar(registro);
            // A number a stored coupon took meanwhile moved the sale: the screen names the number recorded.
            if (registro.cupom.numero != cupomAberto.numero)
                adotaNumero(registro.cupom.numero);
            posto.BaixaAbastecimentosVendidos();
            cartoes.LimpaVendaTef();
            liberaTela(v);
            importacao.BaixaDocumentoImportado();
            if (notaEmitida)
                envioEmail.PerguntaEmailNota(registro.cupom.numero, registro.cupom.consumidor.email);
            return true;
        } catch (const ERegistroVenda &e) {
            erro = e.what();
            etapa = e.etapa();
            contexto().logs.Log("Erro na venda: " + erro + " " + etapa);
        } catch (const EVoucherTroca &e) {
            // Spent meanwhile (another instance on the same data): trying again cannot change that.
            contexto().logs.Log(std::string("Venda recusada: ") + e.what());
            bloqueio().Bloquear(false);
            dialogos().ExibeDialogo(e.what(), "Voucher de Troca", app::tdtErro);
            liberaConfirmar();
            return false;
        }
    }
    // Nothing of the sale was stored: the coupon stays open, its document and marked steps kept, and
    // confirming again records it.
    bloqueio().Bloquear(false);
    if (!modulo().ModuloAtivo)
        dialogos().ExibeDialogo("Erro encontrado: " + erro +
                                    "\r\nFavor entrar em contato com o suporte se persistir.",
                                "Zorvana PDV - Point:" + etapa, app::tdtErro);
    liberaConfirmar();
    return false;
}

void FinalizacaoVenda::liberaTela(const ValoresFechamento &v) {
    if (cupomAberto.documento && cupomAberto.tipoDocumento == TipoDocumento::NFCe && dados().FSCNFCe)
        dados().FSCNFCe->NotasFiscais().Clear();
    cupomAberto.documento.reset();
    cupomAberto.pagamentosDocumento.reset();
    notaPendente.Esquecer();
    cupomAberto.voucherTroca.clear();
    cupomAberto.valorVoucher = base::Currency();
    auto &t = tela();
    fechamento.OcultaPainelFechamento();
    t.MenuAtivo("pop_principal");
    t.HabilitarAreaItens(true);
    estadoCupom.StatusCupom[kCupomAberto] = false;
    s_.Limpa_controles();
    if (v.troco > base::Currency())
        Imprime_display("Pago: R$ " + s_.FormataValor(estadoCupom.MascaraValor, v.totalizador.ToDouble()) +
                            "            " + "Troco: R$ " +
                            s_.FormataValor(estadoCupom.MascaraValor, v.troco.ToDouble()),
                        Cor::Branco);
    else
        Imprime_display("             C A I X A    L I V R E", Cor::Branco);
    t.MostrarVendedor("");
    t.MostrarConsumidor("");
    t.Timer("TimerTroco", true);
    s_.MostraLogo(true);
    bloqueio().Bloquear(false);
    if (!cupomAberto.vendeMesa())
        t.FocarEntrada();
    habilitaConfirmar(fechamento, true);
}

} // namespace zv::sale
