#include "backoffice/frmMeios_Pagamento.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmMsg_Operador.h"
#include "app/frmmodulo.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"
#include "sale/ReceiptPrinter.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace zv::backoffice {

using platform::db::Query;

namespace {

constexpr int kLargura = 48;
const std::string kTraco(kLargura, '-');

std::string Valor(long long centavos) {
    return base::FormatarValorBr(static_cast<double>(centavos) / 100.0, "###,###,##0.00");
}

std::string Campo(const std::string &texto, int tamanho, int modo) {
    return app::CompletaTexto(texto, tamanho, " ", modo);
}

std::vector<std::string> FimDoGrupo(long long total) {
    // A total wider than its field takes the room from the dots.
    const std::string valor = "R$ " + Valor(total);
    const int largura = std::max(14, static_cast<int>(valor.size()));
    return {kTraco,
            "Total do Periodo" + std::string(16 - (largura - 14), '.') + ": " + Campo(valor, largura, 1),
            " "};
}

// The report after its title, in the units that are printed (and retried) together: the period, the
// header, each row with the end of the group before it, and the last group end.
std::vector<std::vector<std::string>> Blocos(const std::string &periodo,
                                             const std::vector<MeioPagamento> &linhas) {
    std::vector<std::vector<std::string>> blocos;
    blocos.push_back({periodo});
    blocos.push_back({kTraco, "Forma de Pgto. Tipo Docto.  Data           Total", kTraco});
    std::string chave = linhas.empty() ? std::string() : linhas.front().forma + linhas.front().tipo;
    long long total = 0;
    for (const auto &l : linhas) {
        std::vector<std::string> bloco;
        if (l.forma + l.tipo != chave) {
            bloco = FimDoGrupo(total);
            total = 0;
            chave = l.forma + l.tipo;
        }
        // An amount wider than its field takes the room from the type, so it prints whole.
        const std::string valor = Valor(l.centavos);
        const int largura = std::max(10, static_cast<int>(valor.size()));
        bloco.push_back(Campo(l.forma, 14, 0) + " " + Campo(l.tipo, 12 - (largura - 10), 0) + " " +
                        Campo(l.data.toString("dd/MM/yyyy").toStdString(), 10, 0) + Campo(valor, largura, 1));
        total += l.centavos;
        blocos.push_back(std::move(bloco));
    }
    blocos.push_back(FimDoGrupo(total));
    return blocos;
}

} // namespace

std::vector<std::string> LinhasMeiosPagamento(const std::string &periodo,
                                              const std::vector<MeioPagamento> &linhas) {
    std::vector<std::string> r;
    for (auto &bloco : Blocos(periodo, linhas))
        r.insert(r.end(), bloco.begin(), bloco.end());
    return r;
}

TfrmMeios_Pagamento::TfrmMeios_Pagamento(app::TContexto &contexto, QWidget *pai)
    : QDialog(pai), ctx_(contexto), impressora_(std::make_unique<sale::ReceiptPrinterRaw>(contexto)) {
    platform::ui::EnterPressionaBotoes(this);
    Relatorio = RelatorioGerencialDoCaixa(ctx_, *impressora_);
    setObjectName("frmMeios_Pagamento");
    setWindowTitle("Meios de Pagamento");
    auto *grade = new QGridLayout(this);
    grade->addWidget(new QLabel("Período Inicial:", this), 0, 0);
    ed_data_ini = new QDateEdit(this);
    ed_data_ini->setObjectName("ed_data_ini");
    grade->addWidget(ed_data_ini, 0, 1);
    grade->addWidget(new QLabel("Final:", this), 0, 2);
    ed_data_fim = new QDateEdit(this);
    ed_data_fim->setObjectName("ed_data_fim");
    grade->addWidget(ed_data_fim, 0, 3);
    for (auto *d : {ed_data_ini, ed_data_fim}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->installEventFilter(this);
    }
    bt_ok = Botao(this, "bt_ok", "&Ok");
    bt_cancelar = Botao(this, "bt_cancelar", "&Cancelar");
    grade->addWidget(bt_ok, 1, 2);
    grade->addWidget(bt_cancelar, 1, 3);
    connect(bt_ok, &QPushButton::clicked, this, &TfrmMeios_Pagamento::bt_okClick);
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmMeios_Pagamento::~TfrmMeios_Pagamento() = default;

void TfrmMeios_Pagamento::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    ed_data_ini->setDate(ctx_.principal.DataMovimento.date());
    ed_data_fim->setDate(ctx_.principal.DataMovimento.date());
}

bool TfrmMeios_Pagamento::eventFilter(QObject *objeto, QEvent *evento) {
    if ((objeto == ed_data_ini || objeto == ed_data_fim) && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (TeclaEnter(tecla)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

std::vector<MeioPagamento> TfrmMeios_Pagamento::Consulta(const QDate &inicio, const QDate &fim) {
    // Every payment counts: two equal payments of a day are two payments. On Firebird the documents of the
    // period drive the joins (an expression on their key), whatever its index statistics say, so the history
    // is not read. A managerial report has no payments of its own: one printed on the receipt printer holds
    // the key of the coupon that takes its number later, whose payments the sales part already counts.
    auto &conexao = ctx_.frmmodulo->Local();
    const std::string vazio = conexao.dialeto() == platform::db::Dialeto::Firebird ? " || ''" : "";
    const std::string sql =
        "select FORMA, TIPO, DIA, sum(VALOR) VALOR from (\n"
        "select cupom_forma.forma FORMA, cupom_forma.tipo TIPO, cast(cupom.data as date) DIA, "
        "cupom_forma.valor VALOR\n"
        "from cupom_forma inner join cupom on (cupom_forma.cod_cupom = cupom.codigo" +
        vazio + ")\n" +
        "where cupom.ecf = :ecf1 and cupom.data between :datai1 and :dataf1 and cupom.cancelado = 0\n"
        "union all\n"
        "select cupom_forma.forma, cupom_forma.tipo, cast(nao_fiscal.data as date), cupom_forma.valor\n"
        "from cupom_forma inner join nao_fiscal on (cupom_forma.cod_cupom = nao_fiscal.codigo" +
        vazio + ")\n" +
        "where nao_fiscal.ecf = :ecf2 and nao_fiscal.indice <> 'RG' and nao_fiscal.data between :datai2 and "
        ":dataf2\n"
        ") pagamentos group by FORMA, TIPO, DIA order by FORMA, TIPO, DIA";
    Query q(conexao, sql);
    const QDateTime de(inicio, QTime(0, 0)), ate(fim, QTime(23, 59, 59, 999));
    q.bind(":ecf1", ctx_.modulo.IdECF).bind(":datai1", de).bind(":dataf1", ate);
    q.bind(":ecf2", ctx_.modulo.IdECF).bind(":datai2", de).bind(":dataf2", ate);
    q.exec();
    std::vector<MeioPagamento> r;
    while (q.next())
        r.push_back({base::Aparar(q.texto("FORMA")), base::Aparar(q.texto("TIPO")), q.value("DIA").toDate(),
                     std::llround(q.real("VALOR") * 100)});
    return r;
}

bool TfrmMeios_Pagamento::tentarDeNovo(const std::string &resultado) {
    if (msg_)
        msg_->hide();
    const bool sim = platform::ui::CaixaMensagem(
        this, "Erro no ECF!\rMensagem: " + resultado + "\r" + "Deseja tentar outra vez?", "Erro",
        platform::ui::InfoDialogo::Tipo::Erro, true);
    if (sim && msg_)
        msg_->show();
    return sim;
}

void TfrmMeios_Pagamento::bt_okClick() {
    // The program's wait window, or one of our own.
    std::unique_ptr<app::TfrmMsg_Operador> proprio;
    msg_ = nullptr;
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<app::TfrmMsg_Operador *>(janela))
            msg_ = m;
    if (!msg_) {
        proprio = std::make_unique<app::TfrmMsg_Operador>();
        msg_ = proprio.get();
    }
    try {
        imprimir();
    } catch (const std::exception &e) {
        msg_->hide();
        msg_ = nullptr;
        ErroBanco(this, e);
        accept();
        return;
    }
    msg_->hide();
    msg_ = nullptr;
    accept();
}

void TfrmMeios_Pagamento::imprimir() {
    const auto linhas = Consulta(ed_data_ini->date(), ed_data_fim->date());
    msg_->lb_msg->setText("Aguarde! Imprimindo Meios de Pagamento...");
    msg_->show();

    auto &rel = *Relatorio;
    auto &m = ctx_.modulo;
    ContadoresRelatorio contadores;
    std::string r;
    // The report opens with the counters it is recorded under.
    // The program's counters change only when the printer opened the report.
    for (;;) {
        r = rel.Abre("MEIOS DE PAGAMENTO");
        const std::string coo = rel.COO();
        if (r == "OK") {
            contadores.coo = coo;
            contadores.gnf = m.GNF = rel.GNF();
            contadores.grg = m.GRG = rel.GRG();
            break;
        }
        if (!tentarDeNovo(r))
            return;
    }
    const auto imprime = [&](const std::vector<std::string> &bloco) {
        for (const auto &linha : bloco) {
            r = rel.Linha(linha);
            if (r != "OK")
                return false;
        }
        return true;
    };
    const std::string periodo =
        "Periodo: " + ed_data_ini->text().toStdString() + " a " + ed_data_fim->text().toStdString();
    auto blocos = Blocos(periodo, linhas);
    if (!imprime(blocos.front()))
        return;
    // Header and rows: a failed unit is offered again; declined, the next one follows.
    for (size_t i = 1; i + 1 < blocos.size(); ++i)
        while (!imprime(blocos[i]))
            if (!tentarDeNovo(r)) {
                if (i == 1)
                    return;
                break;
            }
    // The last group end and the closing; the row only once the report is closed.
    for (;;) {
        if (imprime(blocos.back())) {
            r = rel.Fecha();
            if (r == "OK")
                break;
        }
        if (!tentarDeNovo(r))
            return;
    }
    contadores.dataHora = rel.DataHora();
    GravaRelatorioGerencial(ctx_, contadores);
}

} // namespace zv::backoffice
