#include "backoffice/frmNotasconsumidor.h"

#include "app/Contexto.h"
#include "app/UtilitariosTela.h"
#include "app/frmDialog.h"
#include "app/frmmodulo.h"
#include "app/frmsenha.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/ListaDocumentosVenda.h"
#include "fiscal/base/texto.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/NotaFiscal.h"
#include "fiscal/dfe/NotasFiscais.h"
#include "fiscal/dfe/WebServices.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/PlataformaUi.h"
#include "printing/FscNFeDANFCEFR.h"
#include "sale/CancelamentoCupom.h"
#include "sale/Comprovante.h"
#include "sale/CupomCancelado.h"
#include "sale/EmissorNFCe.h"
#include "sale/ServicoCancelamentoNFCe.h"
#include "sale/VoucherTroca.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>
#include <string_view>

namespace zv::backoffice {

std::string_view ModeloCancelamento();

namespace {

using platform::db::Query;

constexpr const char *kFiltros[] = {"Todas", "Canceladas", "Em Contingencia(Não Enviada)",
                                    "Emitidas em Contingencia"};

struct CorLegenda {
    QColor cor;
    const char *legenda;
};
const CorLegenda kCancelada{QColor(255, 145, 145), "Cancelada"};
const CorLegenda kCancelamentoPendente{QColor(255, 200, 220), "Cancelada, cancelamento pendente na SEFAZ"};
const CorLegenda kAutorizada{QColor(187, 255, 187), "Autorizada"};
const CorLegenda kNaoEnviada{QColor(226, 151, 82), "Não enviada"};
const CorLegenda kComprovante{QColor(192, 192, 192), "Comprovante"};
const CorLegenda kContingencia{QColor(84, 154, 224), "Contingencia"};

} // namespace

namespace {

QStringList Filtros() {
    QStringList filtros;
    for (const char *f : kFiltros)
        filtros << QString::fromUtf8(f);
    return filtros;
}

} // namespace

TfrmNotasconsumidor::TfrmNotasconsumidor(app::TContexto &contexto, QWidget *pai)
    : TJanelaDocumentosVenda(contexto, pai, QString::fromUtf8("Notas Fiscais de Vendas"), Filtros()) {
    setObjectName("frmNotasconsumidor");
    setWindowTitle("NFC-e");
    resize(900, 560);

    auto *meio = new QHBoxLayout;
    PrepararGrade(grid, {"Data", "Cod Venda", "Série", "Número", "Nome do Cliente", "Total Venda"});
    ColunasNaLargura(grid, 4); // the customer's name takes the room left
    meio->addWidget(grid, 1);
    auto *botoes = new QVBoxLayout;
    btnEnviaOFF = Botao(this, "btnEnviaOFF", "&Enviar");
    btnCancelar = Botao(this, "btnCancelar", "&Cancelar");
    btnImprimir = Botao(this, "btnImprimir", "&Imprimir Danfe");
    btnConsultar = Botao(this, "btnConsultar", "C&onsultar Entrega");
    btnConsultarTodas = Botao(this, "btnConsultarTodas", "Consultar &Todas");
    btnVerMensagem = Botao(this, "btnVerMensagem", "&Ver erro envio.");
    for (auto *b : {btnEnviaOFF, btnCancelar, btnImprimir, btnConsultar, btnConsultarTodas, btnVerMensagem})
        botoes->addWidget(b);
    Legenda = new QGroupBox("Legenda", this);
    Legenda->setObjectName("Legenda");
    auto *legendas = new QVBoxLayout(Legenda);
    for (const CorLegenda *c :
         {&kCancelada, &kCancelamentoPendente, &kAutorizada, &kNaoEnviada, &kComprovante, &kContingencia}) {
        auto *l = new QLabel(QString::fromUtf8(c->legenda), Legenda);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, c->cor);
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        legendas->addWidget(l);
    }
    botoes->addWidget(Legenda);
    botoes->addStretch(1);
    meio->addLayout(botoes);
    raiz_->addLayout(meio, 1);

    pnMen = Rotulo(this, "pnMen");
    pnMen->setMinimumHeight(24);
    raiz_->addWidget(pnMen);

    connect(btnEnviaOFF, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnEnviaOFFClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnCancelarClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnImprimirClick);
    connect(btnConsultar, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnConsultarClick);
    connect(btnConsultarTodas, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnConsultarTodasClick);
    connect(btnVerMensagem, &QPushButton::clicked, this, &TfrmNotasconsumidor::btnVerMensagemClick);
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { linhaMudou(); });

    Destino = ImpressoraPadrao(contexto);
}

void TfrmNotasconsumidor::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    Combo->setCurrentIndex(0);
    periodoDoMovimento();
    pnMen->clear();
}

std::optional<QColor> TfrmNotasconsumidor::CorDaLinha(const DocumentoVenda &l) {
    if (l.Cancelada())
        return kCancelada.cor;
    if (l.CancelamentoPendente())
        return kCancelamentoPendente.cor;
    // Cancelled at the till before any note was authorised (a coupon cancelled while open): cancelled.
    if (l.CANCELADO == 1 && base::Aparar(l.NFCE_PROTOCOLO).empty())
        return kCancelada.cor;
    if (l.OFFLINE != 1 && !base::Aparar(l.NFCE_PROTOCOLO).empty())
        return kAutorizada.cor;
    if (l.OFFLINE == 1)
        return kNaoEnviada.cor;
    if (l.OFFLINE == 2)
        return kComprovante.cor;
    if (l.OFFLINE == 3)
        return kContingencia.cor;
    return std::nullopt;
}

void TfrmNotasconsumidor::btnOKClick() {
    // Every sale of the period, with or without a customer row; "Todas" hides none.
    std::string sql = "select v.codigo,v.data , v.numero, v.nfce_serie,\n"
                      "v.nfce_num, c.nome, v.valor_total,V.COD_SUP_AUT,\n"
                      "v.nfce_cancelada, v.chave_nfce, v.offline,\n"
                      "v.nfce_protocolo, v.cod_cliente, v.erro_contingencia, v.CHAVE_NFCE_OFF, v.cancelado "
                      "from cupom v\n"
                      "left join cliente c\n"
                      "on ( c.codigo = v.cod_cliente )\n"
                      "where v.data between :dataini and :datafim\n";
    const int filtro = Combo->currentIndex();
    if (filtro == 1)
        sql += "and (v.nfce_cancelada = 'S' or v.cancelado = 1)\n";
    if (filtro == 2 || filtro == 3)
        sql += "and v.offline = :offline\n";
    linhas_.clear();
    try {
        linhas_ = DocumentosDoPeriodo(ctx_, sql, dataini->date(), datafin->date(), [&](Query &q) {
            if (filtro == 2 || filtro == 3)
                q.bind(":offline", filtro == 2 ? 1 : 3);
        });
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }

    QSignalBlocker bloqueio(grid);
    PreencherGradeDocumentos(
        grid, linhas_,
        [data = DataDaGrade()](const DocumentoVenda &l) mutable {
            return QStringList{data(l.DATA),
                               Q(l.NUMERO),
                               l.NFCE_SERIE ? QString::number(l.NFCE_SERIE) : QString(),
                               l.NFCE_NUM ? QString::number(l.NFCE_NUM) : QString(),
                               Q(l.NOME),
                               Q(Dinheiro(l.VALOR_TOTAL))};
        },
        &TfrmNotasconsumidor::CorDaLinha);
    bloqueio.unblock();
    linhaMudou();
}

void TfrmNotasconsumidor::mensagem(const std::string &texto) {
    pnMen->setText(Q(texto));
    pnMen->repaint();
}

void TfrmNotasconsumidor::linhaMudou() {
    const DocumentoVenda *l = selecionada();
    if (l && l->CancelamentoPendente()) {
        mensagem(l->OFFLINE == 1 ? "Cancelada no caixa: enviar a nota, o cancelamento segue na SEFAZ"
                                 : "Cancelada no caixa: cancelamento pendente na SEFAZ (Enviar)");
        return;
    }
    if (!l || !l->Cancelada()) {
        pnMen->clear();
        return;
    }
    try {
        mensagem("Cancelamento autorizado por: " + NomeUsuario(ctx_, l->COD_SUP_AUT));
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
}

bool TfrmNotasconsumidor::dialogo(const std::string &texto, const std::string &titulo, int tipo) {
    return app::ExibeDialogo(ctx_, texto, titulo, static_cast<app::TfrmDialogTipo>(tipo));
}

// ---- Enviar ----

void TfrmNotasconsumidor::btnEnviaOFFClick() {
    const DocumentoVenda *l = selecionada();
    if (!l)
        return;
    mensagem("Aguarde tentando enviar nota OFFLINE");
    int enviadas = 0, naoEnviadas = 0;
    std::string falhas;
    try {
        auto &modulo = *ctx_.frmmodulo;
        // A note sent whose sale was cancelled at the till: its cancellation event goes now.
        if (l->CancelamentoPendente() && l->OFFLINE == 3) {
            std::string r;
            const bool cancelada = sale::EnviarCancelamentoPendente(modulo, modulo.Local(), l->CODIGO, r);
            GravaLogNotasOffline(ctx_, "NFCe " + std::to_string(l->NFCE_NUM) + " " + r);
            pnMen->clear();
            dialogo(cancelada ? "Informação do Evento\rNúmero da NFCe: " + std::to_string(l->NFCE_NUM) +
                                    "\rMensagem: " + r
                              : r,
                    "NFC-e", app::tdtInfo);
            btnOKClick();
            return;
        }
        Query q(modulo.Local(), "SELECT * FROM CUPOM WHERE NFCE_NUM = :NUM AND OFFLINE = 1");
        q.bind(":NUM", l->NFCE_NUM).exec();
        if (!l->NFCE_NUM || !q.next()) {
            dialogo("Não Existe notas em offline!", "NFC-e", app::tdtInfo);
        } else {
            const DocumentoVenda nota = LerDocumentoVenda(q);
            const std::string aguarde = "Aguarde tentando enviar nota: " + std::to_string(nota.NFCE_NUM);
            mensagem(aguarde);
            GravaLogNotasOffline(ctx_, aguarde);
            try {
                const sale::EnvioContingencia r =
                    sale::EnviarNFCeContingencia(modulo, modulo.Local(), ctx_.modulo.CodCaixa, nota.CODIGO);
                if (r.enviada) {
                    ++enviadas;
                    // The note just authorised is still the component's: its PDF when the till asks
                    // (none for a sale cancelled at the till).
                    const std::string pdf = modulo.RetornaStringTabela("NFCE_GERAR_PDF", "PARAMETROS",
                                                                       "COD_CAIXA", ctx_.modulo.CodCaixa);
                    if (base::Aparar(pdf) == "0" && nota.CANCELADO != 1) {
                        if (auto *danfe = dynamic_cast<printing::TFscNFeDANFCEFR *>(modulo.FSCDANFENFCe())) {
                            danfe->PathPDF(modulo.RetornaStringTabela("NFCE_PASTA_PDF", "PARAMETROS",
                                                                      "COD_CAIXA", ctx_.modulo.CodCaixa));
                            modulo.FSCNFCe->NotasFiscais().ImprimirPDF();
                        }
                    }
                } else if (r.mensagem.empty() || !std::isdigit(static_cast<unsigned char>(r.mensagem[0]))) {
                    // Not an answer of the authority ("cStat - reason"): the note did not get there.
                    ++naoEnviadas;
                }
                GravaLogNotasOffline(ctx_, r.mensagem);
            } catch (const std::exception &e) {
                ++naoEnviadas;
                GravaLogNotasOffline(ctx_, std::string("Erro ao Processar: ") + e.what());
                falhas += "NFCe: " + std::to_string(nota.NFCE_NUM) + "\r\n" + e.what() + "\r\n";
            }
            pnMen->clear();
            if (!falhas.empty())
                dialogo("Notas não Enviadas: \r" + falhas, "NFC-e", app::tdtInfo);
        }
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    pnMen->clear();
    dialogo("Processo concluído!\r\n" + std::to_string(enviadas) + " NFC-e enviadas.\r\n" +
                std::to_string(naoEnviadas) + " NFC-e não enviadas.",
            "Zorvana", app::tdtInfo);
    btnOKClick();
}

// ---- Cancelar ----

void TfrmNotasconsumidor::btnCancelarClick() {
    const std::optional<DocumentoVenda> autorizada = selecionadaAutorizada();
    if (!autorizada)
        return;
    const DocumentoVenda &linha = *autorizada;
    const int codSupervisor = ctx_.modulo.CodSupervisor;
    const int posicao = grid->currentRow();
    try {
        if (linha.Comprovante()) {
            std::string vouchers;
            if (CancelarComprovante(ctx_, linha, codSupervisor, &vouchers) ==
                ResultadoCancelamento::JaCancelado)
                dialogo("Cupom já cancelado!", "Gerenciamento de NFCe", app::tdtInfo);
            else
                dialogo((vouchers.empty() ? "Cupom Cancelado" : "Cupom Cancelado\r" + vouchers),
                        "Gerenciamento de NFCe", app::tdtInfo);
        } else {
            cancelarNFCe(linha, codSupervisor);
        }
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    recarregar(posicao);
}

void TfrmNotasconsumidor::cancelarNFCe(const DocumentoVenda &linha, int codSupervisor) {
    auto &modulo = *ctx_.frmmodulo;
    modulo.ConfigurarNFCe();
    if (base::Aparar(linha.NFCE_PROTOCOLO).empty()) {
        dialogo("NFCe sem protocolo", "Gerenciamento de NFCe", app::tdtInfo);
        return;
    }
    if (linha.Cancelada()) {
        dialogo("NFCe já Cancelada", "Gerenciamento de NFCe", app::tdtInfo);
        return;
    }
    // Asked before the authority: goods returned for a voucher that paid a sale since stay sold.
    if (const std::string r = sale::VoucherImpedeCancelamento(modulo.Local(), linha.CODIGO); !r.empty()) {
        dialogo(r, "Voucher de Troca", app::tdtErro);
        return;
    }
    const std::string vouchers = sale::AvisoVouchersDoCancelamento(modulo.Local(), linha.CODIGO);
    std::string justificativa;
    if (!app::CaixaEntradaMascara("WebServices Cancelamento", "Justificativa", "", false, justificativa,
                                  this))
        return;
    mensagem("Aguarde tentando cancelamento da NFCe");

    using Desfecho = sale::ResultadoCancelamentoNFCe::Desfecho;
    sale::CancelamentoNFCeComponente componente(modulo, ctx_.modulo);
    const sale::ResultadoCancelamentoNFCe resultado = sale::CancelaNFCe(
        componente, modulo.Local(),
        {linha.CODIGO, base::Aparar(linha.CHAVE_NFCE), linha.DATA, justificativa, codSupervisor});
    const sale::RespostaCancelamentoNFCe &r = resultado.resposta;
    const auto informacao = [&](int cStat, const std::string &texto) {
        dialogo("Informação do Evento\rcStat: " + std::to_string(cStat) + "\rNúmero da NFCe: " + r.nNF +
                    "\rMensagem: " + texto,
                "NFCe", app::tdtInfo);
    };
    pnMen->clear();
    switch (resultado.desfecho) {
    case Desfecho::NaoEnviado:
        dialogo("Erro ao enviar Evento\rcStat: " + std::to_string(r.cStatEvento) +
                    "\rNúmero da NFCe: " + r.nNF + "\r" + r.xMotivo,
                "NFCe - Código Erro: 000005\r" + r.erro, app::tdtErro);
        return;
    case Desfecho::Recusado:
        // Not registered: the sale and its deliveries stay as they are.
        informacao(sale::CStatRecusa(r), r.xMotivo);
        return;
    case Desfecho::SemConfirmacao:
        // Registered before, not confirmed now: "Consultar Entrega" settles it.
        informacao(r.cStatEvento, r.xMotivo + "\rA consulta não confirmou o cancelamento: use Consultar "
                                              "Entrega.");
        return;
    case Desfecho::NaoGravado:
        ctx_.logs.Log("Cancelamento da NFCe " + r.nNF +
                      " registrado na SEFAZ e não gravado: " + resultado.erroGravacao);
        dialogo("Cancelamento da NFCe " + r.nNF + " registrado na SEFAZ, mas não gravado no caixa:\r" +
                    resultado.erroGravacao + "\rUse Consultar Entrega para gravá-lo.",
                "NFCe", app::tdtErro);
        return;
    case Desfecho::Cancelado:
        break;
    }
    if (!r.consultaRespondida)
        ctx_.logs.Log("Cancelamento da NFCe " + r.nNF + " registrado sem resposta da consulta: " + r.erro);
    informacao(r.cStatEvento, "Cancelamento de NF-e homologado");
    if (!vouchers.empty())
        dialogo(vouchers, "Voucher de Troca", app::tdtInfo);
    if (ctx_.modulo.WebAtivo) {
        std::error_code erro;
        try {
            if (!std::filesystem::is_regular_file(r.arquivoCancelado, erro))
                throw ArquivoNaoEncontrado(r.arquivoCancelado);
            sale::GravaCupomAdc(r.arquivoCancelado, false, linha.COD_CLIENTE);
        } catch (const std::exception &e) {
            ctx_.logs.Log("Cancelamento da NFCe " + r.nNF + " não copiado para a web: " + e.what());
        }
    }
    try {
        voucher(r.nNF, r.chave, r.protocolo, r.vNF);
    } catch (const std::exception &e) {
        ctx_.logs.Log("Comprovante de cancelamento da NFCe " + r.nNF + " não impresso: " + e.what());
    }
    sale::LiberaAbastecimentosDoCupomCancelado(ctx_, linha.CODIGO);
}

void TfrmNotasconsumidor::voucher(const std::string &numero, const std::string &chave,
                                  const std::string &protocolo, double valor) {
    platform::report::Report r;
    const std::string_view modelo = ModeloCancelamento();
    r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                   QStringLiteral("impCancelamento"));
    for (const auto &[nome, valorTexto] : sale::VariaveisComprovanteCancelamento(
             numero, chave, protocolo, valor, QDateTime::currentDateTime()))
        r.setVariable(Q(nome), Q(valorTexto));
    if (r.prepare() && Destino)
        Destino(r);
}

// ---- Imprimir Danfe ----

void TfrmNotasconsumidor::btnImprimirClick() {
    // A cancelled note has no DANFE to print.
    if (const DocumentoVenda *l = selecionada(); l && !l->Comprovante() && l->Cancelada())
        return;
    reimprimirSelecionada(
        [this](const std::string &aviso) { dialogo(aviso, "Gerenciador de Arquivos", app::tdtInfo); });
}

// ---- Consultar ----

std::pair<int, std::string> TfrmNotasconsumidor::consultar(const DocumentoVenda &linha) {
    auto &modulo = *ctx_.frmmodulo;
    modulo.ConfigurarNFCe();
    auto &nfce = *modulo.FSCNFCe;
    nfce.NotasFiscais().Clear();
    auto &consulta = nfce.WebServices().Consulta();
    const std::string chave = base::Aparar(linha.CHAVE_NFCE);
    consulta.SetNFeChave(chave);
    consulta.Executar();
    const int cStat = consulta.cStat();
    auto &local = modulo.Local();
    // An answer about another note settles nothing of this sale.
    if (consulta.ChaveRespondida() != chave)
        return {cStat, consulta.XMotivo()};
    if (sale::NotaCanceladaNaConsulta(cStat)) {
        sale::GravaCupomCancelado(local, linha.CODIGO, sale::CancelamentoRegistrado::Consulta);
    } else if (cStat == 100) {
        // The protocol is the authority's text: bound, never part of the statement.
        Query(local, "update CUPOM SET OFFLINE=:OFFLINE, NFCE_PROTOCOLO=:PROTOCOLO Where CODIGO=:CODIGO")
            .bind(":OFFLINE", linha.OFFLINE == 1 || linha.OFFLINE == 3 ? 3 : 0)
            .bind(":PROTOCOLO", consulta.Protocolo())
            .bind(":CODIGO", linha.CODIGO)
            .exec();
    }
    return {cStat, consulta.XMotivo()};
}

void TfrmNotasconsumidor::btnConsultarClick() {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return;
    const DocumentoVenda linha = *selecao;
    mensagem("Aguarde consultando NFCe");
    const int posicao = grid->currentRow();
    if (!linha.NFCE_NUM || linha.Comprovante()) {
        pnMen->clear();
        dialogo("Venda ainda não enviada para a sefaz!!!", "NFC-e", app::tdtInfo);
        return;
    }
    try {
        const auto [cStat, motivo] = consultar(linha);
        pnMen->clear();
        dialogo(std::to_string(cStat) + ": " + motivo, "Gerenciador NFCe", app::tdtInfo);
    } catch (const std::exception &e) {
        pnMen->clear();
        ErroBanco(this, e);
    }
    recarregar(posicao);
}

void TfrmNotasconsumidor::btnConsultarTodasClick() {
    // This till's NFC-e of the listed period that are not settled yet.
    std::vector<DocumentoVenda> pendentes;
    try {
        Query q(ctx_.frmmodulo->Local(),
                "select CODIGO, NFCE_NUM, CHAVE_NFCE, OFFLINE from CUPOM where COD_CAIXA = :COD_CAIXA "
                "and DATA between :dataini and :datafim and NFCE_NUM is not null and OFFLINE <> 2 "
                "and (NFCE_CANCELADA is null or NFCE_CANCELADA <> 'S') order by NUMERO");
        q.bind(":COD_CAIXA", ctx_.modulo.CodCaixa)
            .bind(":dataini", QDateTime(dataini->date(), QTime(0, 0)))
            .bind(":datafim", QDateTime(datafin->date(), QTime(23, 59, 59, 999)))
            .exec();
        while (q.next())
            pendentes.push_back(LerDocumentoVenda(q));
    } catch (const std::exception &e) {
        ErroBanco(this, e);
        return;
    }
    for (const DocumentoVenda &linha : pendentes) {
        mensagem("Aguarde consultando NFCe " + std::to_string(linha.NFCE_NUM));
        try {
            const auto [cStat, motivo] = consultar(linha);
            GravaLogNotasOffline(ctx_, "NFCe " + std::to_string(linha.NFCE_NUM) + " " +
                                           std::to_string(cStat) + ": " + motivo);
        } catch (const std::exception &e) {
            GravaLogNotasOffline(ctx_, "NFCe " + std::to_string(linha.NFCE_NUM) +
                                           " Erro ao Processar: " + e.what());
        }
    }
    pnMen->clear();
    btnOKClick();
    dialogo("Processo concluído.", "Consulta de Todas as NFC-e", app::tdtInfo);
}

// ---- Ver erro envio ----

void TfrmNotasconsumidor::btnVerMensagemClick() {
    const DocumentoVenda *l = selecionada();
    if (!l)
        return;
    const std::string titulo = "Mensagem de erro da nota " + std::to_string(l->NFCE_NUM);
    dialogo(base::Aparar(l->ERRO_CONTINGENCIA).empty() ? "NFC-e sem erros!" : l->ERRO_CONTINGENCIA, titulo,
            app::tdtInfo);
}

} // namespace zv::backoffice
