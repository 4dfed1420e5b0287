#include "backoffice/frmProduto_consulta.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::backoffice {

TfrmProduto_consulta::TfrmProduto_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmProduto_consulta"));
    setWindowTitle(QStringLiteral("Pesquisa de produtos"));
    resize(1000, 600);
    move(0, 0);

    pn_centro = new QFrame(this);
    pn_centro->setObjectName(QStringLiteral("pn_centro"));
    pn_centro->resize(960, 560);
    lb_status = new QLabel(QStringLiteral("Pesquisa de produtos"), pn_centro);
    lb_status->setObjectName(QStringLiteral("lb_status"));
    FaixaTitulo(lb_status);
    ed_barra = new QLineEdit(pn_centro);
    ed_barra->setObjectName(QStringLiteral("ed_barra"));
    ed_barra->setPlaceholderText(QStringLiteral("Informe o Produto..."));
    grid = new QTableWidget(pn_centro);
    grid->setObjectName(QStringLiteral("grid"));
    QStringList titulos;
    for (const auto &t : TitulosConsultaProduto(ctx_.modulo.ColunaConsultaProdutos))
        titulos << Q(t);
    PrepararGrade(grid, titulos);
    ColunasNaLargura(grid, 2); // the product's name takes the room left
    lb_estoque = new QLabel(QStringLiteral("Estoque Atual: "), pn_centro);
    lb_estoque->setObjectName(QStringLiteral("lb_estoque"));
    lb_estoque->setVisible(ctx_.modulo.ExibeEstoqueVenda);
    lst_grupo = new QListWidget(pn_centro);
    lst_grupo->setObjectName(QStringLiteral("lst_grupo"));
    lst_produto = new QListWidget(pn_centro);
    lst_produto->setObjectName(QStringLiteral("lst_produto"));
    img_sair = new QToolButton(pn_centro);
    img_sair->setObjectName(QStringLiteral("img_sair"));
    img_sair->setText(QStringLiteral("Sair"));
    img_sair->setFocusPolicy(Qt::NoFocus);

    auto *topo = new QHBoxLayout;
    topo->addWidget(lb_status, 1);
    topo->addWidget(img_sair);
    auto *listas = new QHBoxLayout;
    listas->addWidget(lst_grupo);
    listas->addWidget(lst_produto);
    auto *layout = new QVBoxLayout(pn_centro);
    layout->addLayout(topo);
    layout->addWidget(ed_barra);
    layout->addWidget(grid, 1);
    layout->addWidget(lb_estoque);
    layout->addLayout(listas);

    ctx_.modulo.ItemCodigo = 0;
    if (ctx_.principal.hab_touch) {
        platform::db::Query q(ctx_.frmmodulo->Local(), "select CODIGO, GRUPO from GRUPO order by GRUPO");
        q.exec();
        while (q.next()) {
            auto *item = new QListWidgetItem(Q(q.texto("GRUPO")), lst_grupo);
            item->setData(Qt::UserRole, Q(q.texto("CODIGO")));
        }
    } else {
        lst_grupo->hide();
        lst_produto->hide();
    }

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(ed_barra);
    filtro->Observar(grid);
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { mostrarEstoque(); });
    connect(img_sair, &QToolButton::clicked, this, &QDialog::reject);
    connect(lst_grupo, &QListWidget::itemClicked, this, [this] { grupoClicado(); });
    connect(lst_produto, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->text().isEmpty())
            return;
        ctx_.modulo.ItemCodigo = item->data(Qt::UserRole).toString().toInt();
        accept();
    });
}

void TfrmProduto_consulta::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    resizeEvent(nullptr);
    // The sale screen passes what the operator typed: it is searched at once, as it stands.
    if (!ed_barra->text().isEmpty())
        LocalizarProduto(ed_barra->text().toStdString());
    else
        ed_barra->setFocus();
}

void TfrmProduto_consulta::resizeEvent(QResizeEvent *e) {
    if (e)
        QDialog::resizeEvent(e);
    pn_centro->move((width() - pn_centro->width()) / 2, (height() - pn_centro->height()) / 2);
}

void TfrmProduto_consulta::done(int r) {
    ctx_.modulo.ProdutoEscolhido = 0;
    QDialog::done(r);
}

bool TfrmProduto_consulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_F8) {
        menuFiscal();
        return true;
    }
    if (alvo == ed_barra) {
        if (TeclaEnter(k) && !ed_barra->text().isEmpty()) {
            ctx_.modulo.ProdutoEscolhido = ganchos_.VendaAberta && ganchos_.VendaAberta() ? 1 : 0;
            LocalizarProduto(Maiusculas(ed_barra->text().toStdString()));
            return true;
        }
        if (k == Qt::Key_Escape) {
            reject();
            return true;
        }
        return TeclaEnter(k);
    }
    if (alvo == grid) {
        if (TeclaEnter(k)) {
            escolherLinha();
            return true;
        }
        if (k == Qt::Key_Escape) {
            ed_barra->setFocus();
            return true;
        }
    }
    return false;
}

void TfrmProduto_consulta::LocalizarProduto(const std::string &T) {
    OpcoesConsultaProduto o;
    o.WebAtivo = ctx_.modulo.WebAtivo;
    o.ColunaConsultaProdutos = ctx_.modulo.ColunaConsultaProdutos;
    o.DataMovimento = ctx_.principal.DataMovimento.date();
    try {
        linhas_ = LocalizarProdutos(ctx_.frmmodulo->Local(), T, o);
    } catch (const std::exception &erro) {
        linhas_.clear();
        platform::ui::CaixaMensagem(this, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
    }
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(linhas_.size()));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < 10; ++c)
            grid->setItem(r, c, new QTableWidgetItem(Q(linhas_[static_cast<size_t>(r)].Colunas[c])));
    if (!linhas_.empty()) {
        grid->setCurrentCell(0, 0);
        grid->setFocus();
        mostrarEstoque();
        return;
    }
    lb_status->setText(QStringLiteral("Nenhum produto encontrado!"));
    AvisoNaFaixa(lb_status, true);
    repaint();
    Pausar(ganchos_, 1500);
    ed_barra->setFocus();
    lb_status->setText(QStringLiteral("Pesquisa de produtos"));
    AvisoNaFaixa(lb_status, false);
    ed_barra->clear();
}

// The stock of the selected row's own product (the code shown may be the web module's).
void TfrmProduto_consulta::mostrarEstoque() {
    const int r = grid->currentRow();
    if (!lb_estoque->isVisibleTo(this) || r < 0 || r >= static_cast<int>(linhas_.size()))
        return;
    try {
        lb_estoque->setText(
            Q(TextoEstoqueAtual(ctx_.frmmodulo->Local(), linhas_[static_cast<size_t>(r)].Codigo)));
    } catch (const std::exception &erro) {
        platform::ui::CaixaMensagem(this, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
    }
}

void TfrmProduto_consulta::escolherLinha() {
    const int r = grid->currentRow();
    if (r < 0 || r >= static_cast<int>(linhas_.size()))
        return;
    bool ok = false;
    const int codigo = Q(linhas_[static_cast<size_t>(r)].Codigo).toInt(&ok);
    if (!ok || codigo <= 0)
        return;
    ctx_.modulo.ItemCodigo = codigo;
    accept();
}

void TfrmProduto_consulta::grupoClicado() {
    auto *grupo = lst_grupo->currentItem();
    if (!grupo)
        return;
    lst_produto->clear();
    platform::db::Query q(ctx_.frmmodulo->Local(),
                          "select nome, codigo from estoque where grupo = :grupo order by nome");
    q.bind(":grupo", app::CompletaZeros(grupo->data(Qt::UserRole).toString().toStdString(), 6)).exec();
    while (q.next()) {
        auto *item = new QListWidgetItem(Q(q.texto("nome")), lst_produto);
        item->setData(Qt::UserRole, Q(q.texto("codigo")).trimmed());
    }
}

void TfrmProduto_consulta::menuFiscal() {
    if (ganchos_.VendaAberta && ganchos_.VendaAberta()) {
        platform::ui::CaixaMensagem(this,
                                    "Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!",
                                    "Atenção", platform::ui::InfoDialogo::Tipo::Aviso);
        return;
    }
    if (ganchos_.MenuFiscal)
        ganchos_.MenuFiscal();
}

} // namespace zv::backoffice
