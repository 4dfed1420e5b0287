#include "backoffice/frmPreco_consulta.h"

#include "app/Contexto.h"
#include "backoffice/ConsultaProduto.h"
#include "backoffice/JanelaConsulta.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/ui/PlataformaUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::backoffice {

namespace {

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto = {}) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmPreco_consulta::TfrmPreco_consulta(app::TContexto &contexto, app::GanchosVenda ganchos, QWidget *pai)
    : QDialog(pai), ctx_(contexto), ganchos_(std::move(ganchos)) {
    setObjectName(QStringLiteral("frmPreco_consulta"));
    setWindowTitle(QStringLiteral("Consulta de Preço"));
    move(0, 0);
    lb_status = rotulo(this, "lb_status");
    ed_produto = new QLineEdit(this);
    ed_produto->setObjectName(QStringLiteral("ed_produto"));
    ed_produto->setPlaceholderText(QStringLiteral("Informe o Código Barras ou Nome do Produto..."));
    lb_nome = rotulo(this, "lb_nome");
    img_foto = rotulo(this, "img_foto");
    img_foto->setFixedSize(200, 200);
    img_foto->setScaledContents(true);
    lb_preco = rotulo(this, "lb_preco", QStringLiteral("---"));
    QFont f = lb_preco->font();
    f.setPointSize(f.pointSize() * 3);
    f.setBold(true);
    lb_preco->setFont(f);
    lb_promocao = rotulo(this, "lb_promocao", QStringLiteral("ATENÇÃO! PRODUTO EM PROMOÇÃO"));
    PintarTexto(lb_promocao, Qt::red);
    lb_promocao->hide();
    bt_estoque = botao(this, "bt_estoque", QStringLiteral("F2 Estoque"));
    bt_retornar = botao(this, "bt_retornar", QStringLiteral("Retornar"));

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
    PintarTexto(lb_status, Qt::red);
    repaint();
    Pausar(ganchos_, 1500);
    lb_status->clear();
    PintarTexto(lb_status, Qt::white);
    ed_produto->clear();
    ed_produto->setFocus();
}

void TfrmPreco_consulta::Estoque() {
    if (!produtoExibido_)
        return;
    TfrmConsulta_Estoque painel(ctx_, this);
    painel.exec();
}

TfrmConsulta_Estoque::TfrmConsulta_Estoque(app::TContexto &contexto, QWidget *pai) : QDialog(pai) {
    setObjectName(QStringLiteral("frmConsulta_Estoque"));
    setWindowTitle(QStringLiteral("Estoque"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    lb_estoque = rotulo(this, "lb_estoque");
    QFont f = lb_estoque->font();
    f.setPointSize(f.pointSize() * 2);
    lb_estoque->setFont(f);
    lb_atualizacao = rotulo(this, "lb_atualizacao");
    bt_fechar = botao(this, "bt_fechar", QStringLiteral("Fechar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lb_estoque);
    layout->addWidget(bt_fechar);
    layout->addWidget(lb_atualizacao);
    connect(bt_fechar, &QPushButton::clicked, this, &QDialog::reject);

    const auto &v = contexto.modulo;
    try {
        const double estoque = EstoqueDisponivel(contexto.frmmodulo->Local(), v.ItemCodigo, v.ItemEstoque);
        lb_estoque->setText(Q(base::FormatarValorBr(estoque, "###,###,##0.00") + " " + v.ItemUnidade));
    } catch (const std::exception &erro) {
        platform::ui::CaixaMensagem(pai, erro.what(), "Erro", platform::ui::InfoDialogo::Tipo::Erro);
    }
    lb_atualizacao->setText(Q("Atualizado em: " + v.CargaData + " às " + v.CargaHora));
}

Tfrmtabela_preco::Tfrmtabela_preco(app::TContexto &contexto, int codProduto, const std::string &nome,
                                   QWidget *pai)
    : QDialog(pai) {
    setObjectName(QStringLiteral("frmtabela_preco"));
    setWindowTitle(QStringLiteral("Tabela de Preço"));
    move(0, 0);
    lbProduto = rotulo(this, "lbProduto", Q(nome));
    img_sair = botao(this, "img_sair", QStringLiteral("Sair"));
    img_sair->setFocusPolicy(Qt::NoFocus);
    auto *grade = new QGridLayout;
    if (const auto precos = PrecosTabelaProduto(contexto.frmmodulo->Local(), codProduto))
        for (int i = 0; i < 10; ++i)
            precos_[i] = (*precos)[static_cast<size_t>(i)];
    for (int i = 0; i < 10; ++i) {
        const QString n = QString::number(i + 1);
        bt_precos[i] = botao(this, ("bt_F" + n).toLatin1().constData(), "F" + n);
        bt_precos[i]->setFocusPolicy(Qt::NoFocus);
        lb_precos[i] = rotulo(this, ("lb_P" + n).toLatin1().constData(),
                              Q(base::FormatarValorBr(precos_[i], "###,###,##0.00")));
        grade->addWidget(bt_precos[i], i % 5, (i / 5) * 2);
        grade->addWidget(lb_precos[i], i % 5, (i / 5) * 2 + 1);
        connect(bt_precos[i], &QPushButton::clicked, this, [this, i] { Escolher(i + 1); });
    }
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    topo->addWidget(lbProduto, 1);
    topo->addWidget(img_sair);
    layout->addLayout(topo);
    layout->addLayout(grade);
    connect(img_sair, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmtabela_preco::Escolher(int n) {
    PrecoTabelaEscolhido = n >= 1 && n <= 10 ? precos_[n - 1] : 0;
    accept();
}

void Tfrmtabela_preco::keyPressEvent(QKeyEvent *e) {
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F10) {
        Escolher(k - Qt::Key_F1 + 1);
        return;
    }
    if (k == Qt::Key_Escape) {
        Escolher(0);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace zv::backoffice
