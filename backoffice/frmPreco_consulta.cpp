#include "backoffice/frmPreco_consulta.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/frmDialog.h"
#include "backoffice/ConsultaProduto.h"
#include "backoffice/ConsultaSql.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/frmConsulta_Estoque.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/Cores.h"
#include "platform/ui/EnterBotoes.h"
#include "platform/ui/PlataformaUi.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::backoffice {

using platform::ui::FocarControle;

TfrmPreco_consulta::TfrmPreco_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    platform::ui::EnterPressionaBotoes(this);
    setObjectName(QStringLiteral("frmPreco_consulta"));
    setWindowTitle(QStringLiteral("Consulta de Preço"));
    lb_status = Rotulo(this, "lb_status");
    ed_produto = new QLineEdit(this);
    ed_produto->setObjectName(QStringLiteral("ed_produto"));
    ed_produto->setPlaceholderText(QStringLiteral("Informe o Código Barras ou Nome do Produto..."));
    lb_nome = Rotulo(this, "lb_nome");
    img_foto = Rotulo(this, "img_foto");
    img_foto->setFixedSize(200, 200);
    img_foto->setScaledContents(true);
    lb_preco = Rotulo(this, "lb_preco", QStringLiteral("---"));
    QFont f = lb_preco->font();
    f.setPointSize(f.pointSize() * 3);
    f.setBold(true);
    lb_preco->setFont(f);
    lb_promocao = Rotulo(this, "lb_promocao", QStringLiteral("ATENÇÃO! PRODUTO EM PROMOÇÃO"));
    PintarTexto(lb_promocao, QColor::fromRgb(platform::ui::cores::kVermelhoEscuro));
    lb_promocao->hide();
    bt_estoque = Botao(this, "bt_estoque", QStringLiteral("F2 Estoque"));
    bt_retornar = Botao(this, "bt_retornar", QStringLiteral("&Retornar"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_estoque);
    botoes->addWidget(bt_retornar);
    auto *meio = new QHBoxLayout;
    meio->addWidget(img_foto);
    auto *dados = new QVBoxLayout;
    dados->addWidget(lb_nome);
    dados->addWidget(lb_preco);
    dados->addWidget(lb_promocao);
    meio->addLayout(dados, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_status);
    layout->addWidget(ed_produto);
    layout->addLayout(meio);
    layout->addLayout(botoes);
    img_foto->hide();

    auto *filtro = new FiltroTeclas(this, [this](QObject *alvo, QKeyEvent *e) { return tecla(alvo, e); });
    filtro->Observar(this);
    filtro->Observar(ed_produto);
    connect(bt_estoque, &QPushButton::clicked, this, [this] { Estoque(); });
    connect(bt_retornar, &QPushButton::clicked, this, &QDialog::reject);
    ed_produto->setFocus();
}

bool TfrmPreco_consulta::tecla(QObject *alvo, QKeyEvent *e) {
    const int k = e->key();
    if (k == Qt::Key_F2) {
        Estoque();
        return true;
    }
    if (k == Qt::Key_F8) {
        if (ganchos_.MenuFiscal)
            ganchos_.MenuFiscal();
        return true;
    }
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (alvo == ed_produto && TeclaEnter(k)) {
        if (!ed_produto->text().isEmpty())
            ConsultarPreco(ed_produto->text().toStdString());
        return true;
    }
    return false;
}

void TfrmPreco_consulta::ConsultarPreco(const std::string &T) {
    auto &v = ctx_.modulo;
    v.ProdutoEscolhido = 1;
    bool achou = false;
    try {
        achou = ganchos_.LocalizarProduto && ganchos_.LocalizarProduto(T);
    } catch (const std::exception &erro) {
        platform::ui::CaixaMensagem(this, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
    }
    produtoExibido_ = achou;
    if (achou) {
        lb_nome->setText(Q(v.ItemDescricao));
        QByteArray foto;
        try {
            platform::db::Query q(ctx_.frmmodulo->Local(), "select FOTO from ESTOQUE where CODIGO = :CODIGO");
            q.bind(":CODIGO", std::to_string(v.ItemCodigo)).exec();
            if (q.next() && !q.value(0).isNull())
                foto = q.value(0).toByteArray();
        } catch (const std::exception &) {
            // A photo that cannot be read is not shown.
        }
        QPixmap imagem;
        if (!foto.isEmpty() && imagem.loadFromData(foto)) {
            img_foto->setPixmap(imagem);
            img_foto->show();
        } else {
            img_foto->clear();
            img_foto->hide();
        }
        lb_preco->setText(Q(base::FormatarValorBr(v.ItemUnitario, "###,###,##0.00")));
        lb_promocao->setVisible(v.ItemPromocao);
        ed_produto->selectAll();
        return;
    }
    img_foto->clear();
    lb_preco->setText(QStringLiteral("---"));
    lb_promocao->hide();
    lb_nome->clear();
    lb_status->setText(QStringLiteral("Nenhum produto encontrado!"));
    PintarTexto(lb_status, QColor::fromRgb(platform::ui::cores::kVermelhoEscuro));
    repaint();
    Pausar(ganchos_, 1500);
    lb_status->clear();
    ed_produto->clear();
    ed_produto->setFocus();
}

namespace {

// Where the stock panel goes: beside the price window, never over the price it belongs to, on the screen.
QPoint PosicaoSemCobrir(const QSize &tamanho, const QRect &janela, const QRect &preco, const QRect &tela) {
    const int x = std::clamp(janela.center().x() - tamanho.width() / 2, tela.left(),
                             std::max(tela.left(), tela.right() + 1 - tamanho.width()));
    const int espaco = 8;
    // Under the window, over it, or at least under the price.
    for (const int y : {janela.bottom() + 1 + espaco, janela.top() - espaco - tamanho.height(),
                        preco.bottom() + 1 + espaco})
        if (y >= tela.top() && y + tamanho.height() <= tela.bottom() + 1)
            return {x, y};
    return {x, std::max(tela.top(), tela.bottom() + 1 - tamanho.height())};
}

} // namespace

void TfrmPreco_consulta::Estoque() {
    if (!produtoExibido_)
        return;
    TfrmConsulta_Estoque painel(ctx_, this);
    painel.adjustSize();
    painel.move(PosicaoSemCobrir(painel.frameGeometry().size(), frameGeometry(),
                                 QRect(lb_preco->mapToGlobal(QPoint(0, 0)), lb_preco->size()),
                                 screen()->availableGeometry()));
    painel.exec();
}

} // namespace zv::backoffice
