// Starting the sale screen: the till's opening, the recovery of a sale a crash interrupted, the previous
// day's closing, the table timer and the products' GTIN flag.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "sale/CouponNumbering.h"
#include "sale/LinhasCupom.h"
#include "tef/FscTEFD.h"

#include <QString>

#include <filesystem>

namespace zv::sale {

using platform::db::Query;

namespace {} // namespace

void SaleSession::FormShow() {
    auto &p = principal();
    // No sale can be recorded without the store's issuer.
    bool emitente = false;
    try {
        emitente = dados().CarregaDadosEmitente();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao carregar os dados do emitente: ") + e.what());
    }
    if (!emitente) {
        dialogos().ExibeDialogo(
            "Não foi possível carregar o emitente!\nCertifique de que esteja configurado no CONFIGPDV",
            "Zorvana", app::tdtErro);
        janelas().EncerrarPrograma();
        tela().Fechar();
        return;
    }
    cartoes.IniciaTef();
    timer_cargaTimer();
    LimpaItensCupom();
    janelas().MensagemOperador("Aguarde! Verificando status do Cupom Fiscal...");

    // A till the login found closed is opened first; the screen restricts nothing if it stays closed.
    if (!p.CaixaAberto) {
        janelas().MensagemOperador("");
        janelas().AberturaCaixa();
        if (!p.CaixaAberto)
            dialogos().CaixaMensagem("As funções de venda serão bloqueadas!", "Atenção",
                                     platform::ui::InfoDialogo::Tipo::Aviso);
    }

    bool retomado = false;
    try {
        retomado = RecuperaCupom();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao recuperar o cupom em aberto: ") + e.what());
        Imprime_display(e.what(), Cor::Vermelho);
    }
    // The highest stored number, unless a coupon was resumed: its own number stays the open coupon's, so
    // that a cancellation or a document never reaches the previous sale. Until the next coupon opens the
    // till names its latest, as after a sale.
    if (!retomado) {
        try {
            if (auto maior = CouponNumbering(conexao()).MaiorNumero())
                cupomAberto.numero = app::Aparado(*maior);
        } catch (const std::exception &e) {
            ctx_.logs.Log(std::string("Erro ao ler o último cupom: ") + e.what());
        }
    }
    janelas().MensagemOperador("");
    // A document claimed for a coupon the stop kept from opening: given back (the resumed coupon, if it
    // names it, keeps it).
    try {
        if (temp.LerReserva()) {
            // A back-office connection open before the start stays open: only the one opened here closes.
            const auto &servidor = ctx_.frmmodulo->Conexao_server;
            const bool jaAberta = servidor && servidor->Aberta();
            importacao.AcertaReservaPendente();
            if (!jaAberta)
                retaguarda.DesconectaBaseServidor();
        }
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao liberar o documento reservado: ") + e.what());
    }

    try {
        fiscal().ConfigurarNFCe();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao configurar a NFC-e: ") + e.what());
    }
    AvisoCertificado();
    // A finished coupon whose document was cancelled while its record did not stand is settled before
    // the next sale can make its CF-e no longer the equipment's last.
    cancelamento.AcertaCancelamentosPendentes();

    if (CaixaDiaAnteriorAberto()) {
        dialogos().ExibeDialogo("O caixa do dia anterior não foi fechado, favor realizar o fechamento.",
                                "Zorvana", app::tdtInfo);
        janelas().Fechamento(true);
        tela().Fechar();
        return;
    }
    if (ParametroCaixa("HABILITA_MESA") == 0)
        tela().Timer("tmr_consumo_mesa", true);
    try {
        Query(conexao(), "update estoque set sem_gtin = 1 where sem_gtin is null").exec();
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao marcar os produtos sem GTIN: ") + e.what());
    }
    IniciaModuloPedidos();
    tela().FocarEntrada();
    posto.IniciaPosto();
}

void SaleSession::AvisoCertificado() {
    try {
        if (ParametroCaixa("NFCE_SAT") == 1)
            return;
        const QDateTime vencimento = fiscal().ValidadeCertificado();
        const QDateTime agora = relogio().Agora();
        constexpr int kEsperaBotoes = 8;
        if (agora > vencimento) {
            dialogos().ExibeDialogo("ATENÇÃO! O Certificado Digital EXPIROU. Favor renovar.", "Aviso",
                                    app::tdtInfo, false, kEsperaBotoes);
            return;
        }
        const qint64 dias = agora.secsTo(vencimento) / (24 * 60 * 60);
        if (ParametroCaixa("ATIVA_N_FISCAL") == principal().InstanciaFiscal && dias <= 15)
            dialogos().ExibeDialogo("ATENÇÃO! O Certificado Digital irá expirar em " + std::to_string(dias) +
                                        " dias. Favor renovar.",
                                    "Aviso", app::tdtInfo, false, kEsperaBotoes);
    } catch (const std::exception &e) {
        // A till without a certificate (or a receipt-only one) sells all the same.
        ctx_.logs.Log(std::string("Validade do certificado não verificada: ") + e.what());
    }
}

void SaleSession::GuardaDocumentoCupom() {
    try {
        if (cupomAberto.documento)
            temp.GuardaDocumento(
                RecoveryStore::DocumentoGuardado{cupomAberto.tipoDocumento, *cupomAberto.documento});
        else
            temp.GuardaDocumento(std::nullopt);
    } catch (const std::exception &e) {
        ctx_.logs.Log(std::string("Erro ao guardar o documento do cupom: ") + e.what());
    }
}

bool SaleSession::CaixaDiaAnteriorAberto() {
    const QDateTime abertura = principal().DataAbertura;
    return abertura.isValid() && abertura.secsTo(relogio().Agora()) >= 24 * 60 * 60;
}

// Every recovery row, also of a product that left the stock (named as it was registered), an item's own row
// before its cancellation row, rebuilt on the grid with the coupon's totals.
void SaleSession::RecuperaItensCupom(std::vector<ItemCupom> itens) {
    const int casas = modulo().CasasDecimais;
    for (auto &i : itens) {
        if (i.descontoDoItem) {
            entrada.RetomaDescontoItem(i.numero, i.desconto);
            continue;
        }
        if (i.cancelado) {
            --cupomAberto.quantidadeItens;
            cupomAberto.total = ArredondaSoma(cupomAberto.total - i.total, casas);
            if (ItemCupom *item = cupomAberto.item(i.numero))
                item->cancelado = true;
            if (const int propria = grid.BuscarItem(i.numero); propria >= 0)
                grid.Atualizar(propria);
            grid.AdicionarItem(i.numero, PapelLinha::Cancelamento,
                               cancelamento.TextoCancelamentoItem(i.numero, i.quantidade,
                                                                  i.unitario.ToDouble(), i.total.ToDouble()));
            continue;
        }
        LancaItem(i, LinhaItem({i.numero, QString::fromStdString(i.codigo).toInt(), i.descricao, i.unidade,
                                base::FormatarValorBr(i.quantidade, kMascaraQtde), i.unitario.ToDouble(),
                                i.total.ToDouble(), false, 0},
                               cupom.MascaraNumero, casas));
        if (i.desconto > base::Currency())
            grid.AdicionarTexto(LinhaDescontoItem(i.desconto.ToDouble(), cupom.MascaraValor, casas),
                                kLinhaDesconto);
        if (i.acrescimo > base::Currency())
            grid.AdicionarTexto(LinhaAcrescimoItem(i.acrescimo.ToDouble(), cupom.MascaraValor, casas),
                                kLinhaAcrescimo);
        cupomAberto.total = ArredondaSoma(cupomAberto.total + i.total, casas);
        ++cupomAberto.quantidadeItens;
        cupomAberto.proximoItem = std::max(cupomAberto.proximoItem + 1, i.numero + 1);
    }
}

bool SaleSession::RecuperaCupom() {
    auto &v = modulo();
    auto &p = principal();
    // The mark is the fiscal instance's: a receipt-only instance has only its own row to go by.
    const bool pdvAberto = this->temp.instancia() == RecoveryStore::kInstanciaFiscal &&
                           QString::fromStdString(dados().RetornaStringTabela("PDV_ABERTO", "PARAMETROS",
                                                                              "COD_CAIXA", v.CodCaixa))
                                   .trimmed()
                                   .toUpper() == QLatin1String("SIM");

    janelas().MensagemOperador("Aguarde! Recuperando dados do cupom em aberto...");
    // Only the coupon this instance opened: another instance's is still being sold.
    Query temp(conexao(),
               "select * from cupom_temp where " + this->temp.CondicaoInstancia() + " order by numero");
    temp.exec();
    const bool temLinha = temp.next();
    // A recovery row left while the mark reads "NAO" (a crash between the two) is a coupon to recover too.
    if (!pdvAberto && !temLinha)
        return false;

    if (!temLinha) {
        janelas().MensagemOperador("");
        // The coupon was open but its recovery row is lost: recorded cancelled under a new number.
        const std::string numero = CouponNumbering(conexao()).ProximoCOO();
        cupomAberto.numero = numero;
        const QDateTime momento = relogio().Agora();
        const QTime agora = momento.time();
        cupomAberto.abertura = QDateTime(momento.date(), QTime(agora.hour(), agora.minute(), agora.second()));
        dialogos().CaixaMensagem("Existe um cupom que não foi finalizado!\rNúmero: " + numero +
                                     "\rO cupom será cancelado automaticamente!",
                                 "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        cancelamento.Cancela_cupom_aberto();
        return false;
    }

    // The coupon as it was.
    const std::string numero = app::Aparado(temp.texto("NUMERO"));
    const QDate data = temp.value("DATA").toDate();
    const QTime hora = temp.value("HORA").toTime();
    cupomAberto.numero = numero;
    cupomAberto.numeroDigitado.clear();
    // The day the coupon opened, kept in its recovery row: a coupon resumed the next day keeps its date.
    cupomAberto.abertura = QDateTime(data, hora);
    cupom.FlagsAbertura();
    for (int i = kTotalizado; i <= kFinalizado; ++i) {
        const QVariant f = temp.value(ColunaStatus(i));
        cupom.StatusCupom[static_cast<size_t>(i)] = !f.isNull() && f.toInt() != 0;
    }
    // The coupon as its rows keep it: consumer, identification, vehicle, seller, payments, the document
    // issued before the stop. Its items are registered again below, rebuilding the sums; the document is
    // taken back once they are (a change of the coupon discards a receipt).
    Cupom guardado =
        this->temp
            .LerCupom(cupomAberto.consumidor, [this](const std::string &linha) { ctx_.logs.Log(linha); })
            .value_or(Cupom{});
    std::vector<ItemCupom> itens = std::move(guardado.itens);
    const std::optional<DocumentoEmitido> documento = std::move(guardado.documento);
    const TipoDocumento tipoDocumento = guardado.tipoDocumento;
    guardado.itens.clear();
    guardado.documento.reset();
    guardado.numero = numero;
    cupomAberto = std::move(guardado);
    cupomAberto.ZerarValores();
    tela().MostrarTotais("R$ 0,00", "000");
    grid_topo = LinhasCabecalhoCupom(data.isValid() ? data : p.DataMovimento.date(), hora, numero, true);
    tela().MostrarCabecalho(grid_topo);
    LimpaItensCupom();

    RecuperaItensCupom(std::move(itens));
    tela().MostrarConsumidor(TextoConsumidor());
    tela().MostrarVendedor(cupomAberto.nomeVendedor.empty() ? "" : "Vendedor: " + cupomAberto.nomeVendedor);
    // The back office's document the coupon sells: its end finishes or frees it as it would have.
    importacao.ImportacaoDesfeita.reset();
    importacao.DocumentoSemReserva = this->temp.LerSemReserva();
    if (auto importado = this->temp.LerImportacao())
        importacao.RetomaImportacao(*importado);
    AplicaPromocoes();
    AtualizaTotais();
    janelas().MensagemOperador("");
    MarcaPdvAberto();
    // The document issued before the stop stays the coupon's: confirming records the sale with it.
    cupomAberto.documento = documento;
    cupomAberto.tipoDocumento = tipoDocumento;
    AdotaComprovanteRecuperado();
    notaPendente.RetomaNotaEnviada(cupomAberto.documento && cupomAberto.tipoDocumento == TipoDocumento::NFCe
                                       ? cupomAberto.documento->caminho
                                       : std::string());
    cancelamento.RetomaCancelamentoNaoGravado();

    const std::string aberto = "Existe um cupom que não foi finalizado!\rNúmero: " + numero +
                               "\rData: " + data.toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                               "\rHora: " + hora.toString(QStringLiteral("hh:mm:ss")).toStdString();
    // Stopped while a document's items went into it: it holds part of the document, and is given up
    // with the document left whole, as an import the printer stopped is.
    const bool importacaoParcial = importacao.ImportacaoDesfeita.has_value();
    if (importacaoParcial)
        dialogos().CaixaMensagem(
            aberto + "\rA importação do documento foi interrompida: o cupom será cancelado e o "
                     "documento continua aberto na retaguarda.",
            "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
    const bool prosseguir = !importacaoParcial &&
                            dialogos().CaixaMensagem(aberto + "\rDeseja prosseguir com o seu fechamento?",
                                                     "Atenção", platform::ui::InfoDialogo::Tipo::Aviso, true);
    // Card transactions the stop left pending belong to no document: undone either way. Only this coupon's:
    // another sale's pending transaction is settled by that sale.
    if (v.HabTEF) {
        if (tef::TFscTEFD *componente = tef().FscTEFD1())
            componente->SetVendaAtual(cartoes.VendaTef());
        tef().CancelarVendaTef();
    }
    // The resumed coupon is open: the display asks for the next product, never "caixa livre".
    if (prosseguir) {
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FocarEntrada();
        return true;
    }
    // A note or CF-e issued for this coupon already exists for the tax authority: giving the coupon up
    // here would leave that document without its sale. The coupon is finished with it; undoing the sale
    // is then the cancellation of a finished coupon, which cancels the document too.
    if ((cupomAberto.documento && cupomAberto.documento->sucesso &&
         cupomAberto.tipoDocumento != TipoDocumento::Comprovante) ||
        notaPendente.NotaEnviadaRetomada) {
        dialogos().CaixaMensagem("O documento fiscal deste cupom já foi emitido e não pode ser descartado.\r"
                                 "Finalize o cupom; para desfazer a venda, cancele-o depois de finalizado.",
                                 "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FocarEntrada();
        return true;
    }
    DescartaComprovanteRecuperado();
    cancelamento.Cancela_cupom_aberto();
    // A coupon the printer did not let go stays open, to be cancelled at the screen.
    return cupom.Aberto();
}

void SaleSession::AdotaComprovanteRecuperado() {
    const std::string pasta =
        dados().RetornaStringTabela("PASTA_XML_COMPROVANTES", "PARAMETROS", "COD_CAIXA", modulo().CodCaixa);
    if (pasta.empty())
        return;
    const std::string dir = platform::os::NormalizarCaminho(pasta);
    // A receipt the stop caught halfway is only its hidden temporary file: never a document.
    std::error_code erro;
    std::filesystem::remove(platform::os::JuntarCaminho(dir, ".CP" + cupomAberto.numero + ".xml.tmp"), erro);
    if (cupomAberto.documento)
        return;
    // Written whole (the file only takes its name complete) just before the stop: this coupon's receipt.
    const std::string arquivo = platform::os::JuntarCaminho(dir, "CP" + cupomAberto.numero + ".xml");
    if (!std::filesystem::is_regular_file(arquivo, erro))
        return;
    DocumentoEmitido comprovante;
    comprovante.sucesso = comprovante.contingencia = true;
    comprovante.caminho = arquivo;
    cupomAberto.documento = comprovante;
    cupomAberto.tipoDocumento = TipoDocumento::Comprovante;
    ctx_.logs.Log("Comprovante do cupom " + cupomAberto.numero + " emitido antes da interrupção: " + arquivo);
}

void SaleSession::DescartaComprovanteRecuperado() {
    AdotaComprovanteRecuperado();
    if (cupomAberto.documento)
        CupomAlterado();
}

} // namespace zv::sale
