#include "sale/FinalizacaoVenda.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/LimiteConvenio.h"
#include "sale/PortaEmissaoVenda.h"
#include "sale/ReceiptPrinter.h"
#include "sale/SaleSession.h"
#include "sale/VariaveisCliente.h"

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
void habilitaConfirmar(SaleSession &s, bool habilitado) {
    if (s.fechamento.telaPainel)
        s.fechamento.telaPainel->HabilitarConfirmar(habilitado);
}

void focaPainel(SaleSession &s, CampoPainel campo) {
    if (s.fechamento.telaPainel)
        s.fechamento.telaPainel->Focar(campo);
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

// The closing steps on the session's screen, receipt printer and recovery record.
class PortasSessao : public PortasFechamento {
public:
    explicit PortasSessao(SaleSession &s) : s_(s) {}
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
        s_.grid.AdicionarTexto(texto, 0); // a text line of the closing: no item, no sum
    }
    // A step that reaches no paper guards nothing: its mark would cost a synchronous commit of its own
    // only for the sale's records to drop the row moments later. Nor does the footer's: a confirmation
    // clears it at its start and always prints the footer again, so the mark read back at a restart is
    // never used.
    void MarcaPasso(const std::string &passo) override {
        if (s_.impressora().ImprimeFechamento() && passo != "FINALIZADO")
            s_.temp.TEMP_EDIT(passo);
    }
    void ProcessaMensagens() override { s_.tela().Repintar(); }

private:
    std::string porta() const { return s_.principal().PortaImpressora; }
    SaleSession &s_;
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

// The disk of the till's database is too full to record a sale safely ([BancoLocal] EspacoMinimoMB,
// 16 MB by default): the engine may then fail, or worse, halfway through the sale's rows.
bool discoCheio(SaleSession &s) {
    const auto livre = s.conexao().EspacoLivre();
    const int minimoMB = std::max(0, s.contexto().settings.LerInteiro("BancoLocal", "EspacoMinimoMB", 16));
    return livre && *livre < static_cast<std::uintmax_t>(minimoMB) * 1024 * 1024;
}

} // namespace

int FinalizacaoVenda::parametro(const char *coluna) const {
    return s_.dados().RetornaIntegerTabela(coluna, "PARAMETROS", "COD_CAIXA", s_.modulo().CodCaixa);
}
std::string FinalizacaoVenda::parametroTexto(const char *coluna) const {
    return s_.dados().RetornaStringTabela(coluna, "PARAMETROS", "COD_CAIXA", s_.modulo().CodCaixa);
}

void FinalizacaoVenda::liberaConfirmar() {
    habilitaConfirmar(s_, true);
    focaPainel(s_, CampoPainel::bt_confirmar_fechamento);
    s_.bloqueio().Bloquear(false);
}

bool FinalizacaoVenda::recusa(const std::string &texto) {
    s_.Imprime_display(texto, Cor::Vermelho);
    s_.pausa().Pausar(1500);
    s_.Imprime_display_anterior();
    liberaConfirmar();
    return false;
}

bool FinalizacaoVenda::Confirmar(const ValoresFechamento &v, int tipoDescAcre) {
    // A sale already recorded (or no coupon at all) has nothing left to confirm.
    if (!s_.cupom.Aberto())
        return false;
    s_.bloqueio().Bloquear(true);
    focaPainel(s_, CampoPainel::ED_FOCUS);
    habilitaConfirmar(s_, false);
    s_.cupom.StatusCupom[kFinalizado] = false;

    if (!verificacoes(v))
        return false;
    // From here to the sale's records the settings are read once.
    const app::Tfrmmodulo::LeituraUnicaParametros parametros(s_.dados());
    // The document and the records are made from this one value of the coupon.
    Cupom cupom = CupomDaSessao(s_.cupomAberto, v);
    // A document issued by an earlier confirmation of this coupon as it stands is the sale's document:
    // never a second.
    if (!s_.cupomAberto.documento && !emiteDocumento(cupom)) {
        // No document, no sale: the cards charged for it are undone (once issued, they stay with it).
        if (!s_.cupomAberto.documento)
            s_.cartoes.DesfazCartoes();
        return false;
    }
    s_.cartoes.FinalizaCartoes();
    if (!s_.cartoes.PerguntaChequeTef(v)) {
        liberaConfirmar();
        return false;
    }

    const DadosFechamento dados = dadosFechamento(v, tipoDescAcre);
    PortasSessao portas(s_);
    VendaRecibo venda(s_.cupomAberto.total, SomaFormas(v, s_.modulo().FormasCreditoLoja), v.totalPagar);
    s_.impressora().SetVenda(&venda);
    FechamentoCupom fechamento(portas, s_.cupom.StatusCupom);
    ResultadoRecibo resultado;
    try {
        resultado = fechamento.ImprimeRecibo(dados);
    } catch (const std::exception &e) {
        s_.impressora().SetVenda(nullptr);
        s_.contexto().logs.Log(std::string("Erro na venda: ") + e.what() + " 1");
        if (!s_.modulo().ModuloAtivo)
            s_.dialogos().ExibeDialogo(e.what(), "Zorvana PDV - Point:1", app::tdtErro);
        liberaConfirmar();
        return false;
    }
    s_.impressora().SetVenda(nullptr);
    if (resultado == ResultadoRecibo::Interrompido) {
        if (fechamento.ParouNoRodape()) {
            auto &m = s_.modulo();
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
    const auto &m = s_.modulo();
    const int casas = m.CasasDecimais;
    auto valor = [&](auto x, int n) { return direita(FormataValorVenda(x, casas), n); };
    auto quantia3 = [](auto x, int n) { return direita(base::FormatarValorBr(x, "###,###,##0.000"), n); };
    const std::string tracos(48, '-');
    std::vector<std::string> l{
        centro("S E G U N D A   V I A    D O    C U P O M", 48),
        centro("No: " + c.numero + " Data:" +
                   s_.principal().DataMovimento.toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                   " Hora:" + s_.relogio().Agora().toString(QStringLiteral("hh:mm:ss")).toStdString(),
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
    auto &m = s_.modulo();
    if (!m.CadastraCred || !(SomaFormas(v, m.FormasCreditoLoja) > base::Currency()) ||
        m.ComprovanteCrediario != 1)
        return std::nullopt;
    auto &imp = s_.impressora();
    const std::string porta = s_.principal().PortaImpressora;
    // Yes/No with the error icon; true for Yes.
    auto tentarDeNovo = [&](const std::string &texto) {
        s_.bloqueio().Bloquear(false);
        const bool sim =
            s_.dialogos().CaixaMensagem(texto, "Erro", platform::ui::InfoDialogo::Tipo::Erro, true);
        s_.bloqueio().Bloquear(true);
        return sim;
    };

    s_.Imprime_display("Aguarde! Imprimindo Comprovante...", Cor::Branco);
    RegistroGerencial g;
    std::string retorno;
    for (;;) {
        retorno = imp.ImprimeLinhaCentralizada(porta, centro("CREDIÁRIO", 48));
        g.coo = m.COO;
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
        s_.Imprime_display("Erro na impressaão do crediário!", Cor::Vermelho);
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
    const QDateTime agora = s_.relogio().Agora();
    g.dia = agora.date();
    g.hora = agora.time();
    return g;
}

bool FinalizacaoVenda::verificacoes(const ValoresFechamento &v) {
    auto &m = s_.modulo();
    // Told before anything is charged, issued or printed: the coupon stays open as it is, and confirming
    // again once there is room records it.
    if (discoCheio(s_)) {
        s_.contexto().logs.Log("Venda não gravada: disco do banco de dados cheio");
        s_.bloqueio().Bloquear(false);
        s_.dialogos().ExibeDialogo(kMsgDiscoCheio, "Zorvana", app::tdtErro);
        liberaConfirmar();
        return false;
    }
    if (const std::string r = VerificaPagamentos(v, m); !r.empty())
        return recusa(r);
    try {
        // A note cancelled at the authority is never the document of a live sale.
        if (const std::string r = s_.cancelamento.NotaDoCupomCancelada(); !r.empty()) {
            s_.bloqueio().Bloquear(false);
            s_.dialogos().ExibeDialogo(r, "NFCe", app::tdtErro);
            liberaConfirmar();
            return false;
        }
        // Cards already charged for this coupon stay its payments: no other payments replace them.
        if (const std::string r = s_.cartoes.CartoesRetidos(MontaCartoes(v, m)); !r.empty()) {
            s_.bloqueio().Bloquear(false);
            s_.dialogos().ExibeDialogo(r, "TEF", app::tdtInfo);
            liberaConfirmar();
            return false;
        }
        const ConsumidorCupom &cliente = s_.cupomAberto.consumidor;
        if (SomaFormas(v, m.FormasConvenio) > 0 && !cliente.codigo.empty() &&
            LimiteConvenioAtingido(s_.conexao(), s_.dados().Conexao_server.get(), cliente.codigo,
                                   s_.cupomAberto.total.ToDouble())) {
            s_.bloqueio().Bloquear(false);
            s_.dialogos().ExibeDialogo(
                "O cliente " + cliente.nome + " atingiu o limite de compras em convênio.", "", app::tdtInfo);
            s_.Imprime_display_anterior();
            liberaConfirmar();
            return false;
        }
        const CartoesVenda cartoes = MontaCartoes(v, m);
        if (const std::string r = VerificaCartoes(v, cartoes); !r.empty()) {
            s_.Imprime_display(r, Cor::Vermelho);
            s_.pausa().Pausar(1500);
            s_.Imprime_display_anterior();
            habilitaConfirmar(s_, true);
            s_.bloqueio().Bloquear(false);
            return false;
        }
        if (EscolheuTef(v))
            m.HabTEF = true;
        if (m.HabTEF) {
            // The cards name the number the sale will be recorded under: fixed before any is charged.
            fixaNumero();
            s_.bloqueio().Bloquear(false);
            s_.cartoes.PagamentoCartoes(v, cartoes);
        }
    } catch (const std::exception &e) {
        s_.cartoes.DesfazCartoes();
        liberaConfirmar();
        s_.dialogos().ExibeDialogo(
            std::string("Todas as operações foram canceladas, favor tentar novamente. Errp: \\n") + e.what(),
            "TEF", app::tdtErro);
        return false;
    }
    return true;
}

void FinalizacaoVenda::fixaNumero() {
    // The number the sale will be recorded under is fixed before its document is written, so the
    // receipt's file and the record name the same number.
    auto &m = s_.modulo();
    if (!m.ProximoCupom.empty()) {
        const std::string digitos = app::SomenteNumeros(m.ProximoCupom);
        if (!digitos.empty())
            m.COO = app::CompletaZeros(digitos, 6);
    }
    // A typed number may be one a finished coupon already holds: the sale takes the next free one, so its
    // document never overwrites that coupon's file.
    for (;;) {
        Query q(s_.conexao(), "select CODIGO from CUPOM where NUMERO = :NUMERO");
        q.bind(":NUMERO", m.COO).exec();
        if (!q.next())
            break;
        const std::string digitos = app::SomenteNumeros(m.COO);
        if (digitos.empty())
            break;
        m.COO = app::CompletaZeros(std::to_string(std::stoll(digitos) + 1), 6);
    }
    m.CCF = app::CompletaZeros(m.COO, 6);
    s_.cupomAberto.numero = m.COO;
}

void FinalizacaoVenda::erroNoDocumento(const std::string &texto) {
    s_.bloqueio().Bloquear(false);
    if (s_.modulo().ModuloAtivo)
        s_.contexto().logs.Log(texto);
    else
        s_.dialogos().CaixaMensagem("Essa ação gerou o erro:\r\n" + texto, "Zorvanatec",
                                    platform::ui::InfoDialogo::Tipo::Erro);
    s_.fechamento.OcultaPainelFechamento();
    s_.tela().MenuAtivo("pop_principal");
    s_.tela().HabilitarAreaItens(true);
    s_.tela().FocarEntrada();
    habilitaConfirmar(s_, true);
    focaPainel(s_, CampoPainel::bt_confirmar_fechamento);
}

bool FinalizacaoVenda::emiteDocumento(Cupom &cupom) {
    auto &m = s_.modulo();
    auto &e = s_.emissao;

    bool fiscal = s_.parametros.AtivaNFiscal == s_.principal().InstanciaFiscal;
    if (s_.parametros.NfceSat == 1)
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
        leitura.emplace(s_.conexao());
        perguntar = parametro("PERGUNTAR_NFCE");
        // The number is fixed before the document names it.
        fixaNumero();
        ajustes = AjustesDaVenda(s_);
        if (perguntar == 0)
            encerraLeitura();
    } catch (const std::exception &ex) {
        leitura.reset();
        s_.contexto().logs.Log(std::string("Erro na leitura dos parâmetros da venda: ") + ex.what());
        s_.bloqueio().Bloquear(false);
        s_.dialogos().ExibeDialogo(std::string("Erro ao Gravar no banco") + ex.what(), "Zorvanatec",
                                   app::tdtErro);
        liberaConfirmar();
        return false;
    }
    cupom.numero = s_.cupomAberto.numero;
    if (perguntar == 0)
        fiscal = !s_.dialogos().ExibeDialogo("Cancelar impressão de Nota Fiscal?", "Zorvanatec",
                                             app::tdtPergunta, true);
    const TipoDocumento tipo = EscolheDocumento(fiscal, s_.parametros.NfceSat == 1);
    EmissorDocumento *emissor = s_.emissores.Para(tipo);
    if (!emissor) {
        leitura.reset();
        return recusa(std::string("Emissão de ") + NomeDocumento(tipo) + " indisponível neste caixa");
    }
    s_.bloqueio().Bloquear(true);

    static const char *const kPreparando[] = {"          AGUARDE...  PREPARANDO NFC-E",
                                              "          AGUARDE...  GRAVANDO CF-E NO BANCO",
                                              "          AGUARDE...  PREPARANDO COMPROVANTE"};
    static const char *const kGravando[] = {"          AGUARDE...  GRAVANDO NFC-E NO BANCO",
                                            "          AGUARDE...  GRAVANDO CF-E NO BANCO",
                                            "          AGUARDE...  GRAVANDO COMPROVANTE NO BANCO"};
    const auto i = static_cast<size_t>(tipo);
    if (tipo == TipoDocumento::NFCe)
        s_.Imprime_display("          AGUARDE...  CONFIGURANDO NFC-E", Cor::Branco);
    s_.Imprime_display(kPreparando[i], Cor::Branco);
    s_.tela().Repintar();

    DocumentoEmitido doc;
    try {
        if (!emissor->ContinuaLeitura())
            encerraLeitura();
        PortaEmissaoVenda porta(s_);
        doc = emissor->Emitir(cupom, ajustes, porta);
        encerraLeitura();
    } catch (const std::exception &ex) {
        leitura.reset();
        e.NFCeAutorizada = e.NFCeContingencia = false;
        erroNoDocumento(ex.what());
        return false;
    }
    e.ErroGeracaoNFCe = doc.erroGeracao;
    if (!doc.sucesso) {
        e.NFCeAutorizada = false;
        e.NFCeContingencia = false;
        m.MensagemErroNota = !doc.mensagemNota.empty() ? doc.mensagemNota
                             : tipo == TipoDocumento::NFCe && !doc.erroGeracao
                                 ? "Erro na Sefaz, Favor tentar novamente"
                                 : "Erro na Geração de nota, Favor tentar novamente";
        if (!doc.erro.empty())
            s_.contexto().logs.Log(std::string("Erro na emissão do ") + NomeDocumento(tipo) + ": " +
                                   doc.erro);
        return recusa(m.MensagemErroNota);
    }
    // From here on the document belongs to the open coupon, whatever happens to its printing. An offline
    // note is bound to the coupon already, committed before its file was written: after a stop the next
    // confirmation takes that file as the coupon's note, so its row is left as it stands rather than
    // cost a synchronous commit of its own moments before the sale's records drop it.
    s_.cupomAberto.documento = doc;
    s_.cupomAberto.tipoDocumento = tipo;
    if (!(tipo == TipoDocumento::NFCe && doc.contingencia && !doc.autorizada))
        s_.GuardaDocumentoCupom();
    for (const auto &[texto, titulo] : doc.avisos)
        s_.dialogos().CaixaMensagem(texto, titulo, platform::ui::InfoDialogo::Tipo::Aviso);
    e.NFCeAutorizada = doc.autorizada;
    e.NFCeContingencia = doc.contingencia;
    if (doc.numero > 0 && tipo == TipoDocumento::NFCe)
        e.NumeroNFCe = doc.numero + 1;

    s_.Imprime_display(kGravando[i], Cor::Branco);
    s_.tela().Repintar();
    try {
        if (doc.autorizada || doc.contingencia || tipo == TipoDocumento::SAT)
            imprimeDocumento(*emissor, doc, tipo, cupom);
    } catch (const std::exception &ex) {
        erroNoDocumento(ex.what());
        return false;
    }
    s_.bloqueio().Bloquear(true);
    return true;
}

void FinalizacaoVenda::imprimeDocumento(EmissorDocumento &emissor, const DocumentoEmitido &doc,
                                        TipoDocumento tipo, const Cupom &cupom) {
    auto &m = s_.modulo();
    auto &p = s_.principal();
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
        s_.bloqueio().Bloquear(false);
        o.preview = true;
        emissor.Imprimir(doc, o);
        return;
    }
    if (s_.emissao.ImprimirDocumento) {
        if (parametro("PERGUNTA_IMPRESSAO") == 0) {
            s_.bloqueio().Bloquear(false);
            if (s_.dialogos().ExibeDialogo("Deseja imprimir o cupom?", "Zorvanatec", app::tdtPergunta))
                emissor.Imprimir(doc, o);
            else if (p.GavetaImpressora == app::TGavetaImpressora::GavImpNaoFiscal)
                s_.impressora().AbreGaveta(p.PortaGaveta);
        } else {
            emissor.Imprimir(doc, o);
        }
    }
    if (parametro("PERGUNTA_DELIVERY") == 0)
        relatorioDelivery();
    s_.bloqueio().Bloquear(true);
}

// The delivery slip with the sale's customer, when the operator says the sale is a delivery.
void FinalizacaoVenda::relatorioDelivery() {
    s_.bloqueio().Bloquear(false);
    if (!s_.dialogos().ExibeDialogo("É Delivery?", "Zorvanatec", app::tdtPergunta, true))
        return;
    Query q(s_.conexao(), "select * from cliente where codigo = :codigo");
    q.bind(":codigo", s_.cupomAberto.consumidor.codigo).exec();
    Windows::Variaveis variaveis = VariaveisCliente(q.next() ? &q : nullptr);
    variaveis.emplace_back("numero_cupom", s_.cupomAberto.numero);
    variaveis.emplace_back(
        "total", s_.FormataValor(s_.cupom.MascaraValor, s_.fechamento.painel.TotalPagar.ToDouble()));
    s_.janelas().ImprimirRelatorio("delivery.fr3", variaveis);
}

DadosFechamento FinalizacaoVenda::dadosFechamento(const ValoresFechamento &v, int tipoDescAcre) const {
    const auto &m = s_.modulo();
    DadosFechamento d;
    d.valores = v;
    d.tipoDescAcre = tipoDescAcre;
    d.totalCupom = s_.cupomAberto.total;
    d.casasDecimais = m.CasasDecimais;
    d.destinatario = s_.cupomAberto.consumidor;
    d.consumidorCPF = s_.cupomAberto.identificacao.ConsumidorCPF;
    d.consumidorNome = s_.cupomAberto.identificacao.ConsumidorNome;
    d.identificaVendedor = m.IdentificaVendedor == 0;
    d.codVendedor = s_.cupomAberto.codVendedor;
    d.nomeVendedor = s_.cupomAberto.nomeVendedor;
    d.modoPosto = m.ModoPosto;
    d.placa = s_.cupomAberto.veiculo.Placa;
    d.km = s_.cupomAberto.veiculo.Km;
    d.nomeVendedorCupom = s_.cupomAberto.veiculo.NomeVendedorCupom;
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
        r.formas[n] = {p.forma, p.valor, s_.dados().tbeFormaparaIntTipo(p.forma)};
    }
    r.cupom.tipoDocumento = s_.cupomAberto.tipoDocumento;
    r.cupom.documento = *s_.cupomAberto.documento;
    return r;
}

bool FinalizacaoVenda::gravaVenda(const ValoresFechamento &v, const Cupom &cupom,
                                  const std::optional<RegistroGerencial> &gerencial) {
    s_.Imprime_display("Aguarde!Finalizando Venda!", Cor::Branco);
    RegistroVenda registro = registroVenda(cupom);
    // The managerial row of a printed crediário receipt is written with the sale, in its transaction.
    registro.gerencial = gerencial;
    SaleRecordWriter escritor(s_.contexto(), s_.conexao());
    std::string erro, etapa;
    // An issued NFC-e may go to the consumer by e-mail once the sale stands.
    const bool notaEmitida =
        s_.cupomAberto.tipoDocumento == TipoDocumento::NFCe && registro.cupom.documento->sucesso;
    for (int tentativa = 1; tentativa <= kTentativasGravacao; ++tentativa) {
        try {
            escritor.Gravar(registro);
            s_.posto.BaixaAbastecimentosVendidos();
            s_.cartoes.LimpaVendaTef();
            liberaTela(v);
            s_.importacao.BaixaDocumentoImportado();
            if (notaEmitida)
                s_.envioEmail.PerguntaEmailNota(registro.cupom.consumidor.email);
            return true;
        } catch (const ERegistroVenda &e) {
            erro = e.what();
            etapa = e.etapa();
            s_.contexto().logs.Log("Erro na venda: " + erro + " " + etapa);
        }
    }
    // Nothing of the sale was stored: the coupon stays open, its document and marked steps kept, and
    // confirming again records it.
    s_.bloqueio().Bloquear(false);
    if (!s_.modulo().ModuloAtivo)
        s_.dialogos().ExibeDialogo("Erro encontrado: " + erro +
                                       "\r\nFavor entrar em contato com o suporte se persistir.",
                                   "Zorvana PDV - Point:" + etapa, app::tdtErro);
    liberaConfirmar();
    return false;
}

void FinalizacaoVenda::liberaTela(const ValoresFechamento &v) {
    if (s_.cupomAberto.documento && s_.cupomAberto.tipoDocumento == TipoDocumento::NFCe && s_.dados().FSCNFCe)
        s_.dados().FSCNFCe->NotasFiscais().Clear();
    s_.cupomAberto.documento.reset();
    s_.notaPendente.Esquecer();
    s_.cupomAberto.voucherTroca.clear();
    s_.cupomAberto.valorVoucher = base::Currency();
    auto &t = s_.tela();
    s_.fechamento.OcultaPainelFechamento();
    t.MenuAtivo("pop_principal");
    t.HabilitarAreaItens(true);
    s_.cupom.StatusCupom[kCupomAberto] = false;
    s_.Limpa_controles();
    if (v.troco > base::Currency())
        s_.Imprime_display("Pago: R$ " + s_.FormataValor(s_.cupom.MascaraValor, v.totalizador.ToDouble()) +
                               "            " + "Troco: R$ " +
                               s_.FormataValor(s_.cupom.MascaraValor, v.troco.ToDouble()),
                           Cor::Branco);
    else
        s_.Imprime_display("             C A I X A    L I V R E", Cor::Branco);
    t.MostrarVendedor("");
    t.MostrarConsumidor("");
    t.Timer("TimerTroco", true);
    s_.MostraLogo(true);
    s_.bloqueio().Bloquear(false);
    if (!s_.modulo().VendaMesa && !s_.modulo().VendaComanda)
        t.FocarEntrada();
    habilitaConfirmar(s_, true);
}

} // namespace zv::sale
