#include "backoffice/frmNotasComprovantes.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "app/frmmodulo.h"
#include "app/frmsenha.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::backoffice {

using platform::db::Query;

TfrmNotasComprovantes::TfrmNotasComprovantes(app::TContexto &contexto, QWidget *pai)
    : QDialog(pai), ctx_(contexto) {
    setObjectName("frmNotasComprovantes");
    setWindowTitle("Notas Fiscais de Comprovante");
    resize(760, 500);
    auto *raiz = new QVBoxLayout(this);
    CabecalhoDocumentos(this, raiz, QString::fromUtf8("Comprovantes de Vendas"), lbTitulo, imgClose);

    FiltroDocumentos(this, raiz, {"Todas", "Canceladas"}, Combo, dataini, datafin, btnOK);

    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    PrepararGrade(grid, {"Data", "Cod Venda", "Nome do Cliente", "Total Venda"});
    raiz->addWidget(grid, 1);
    auto *botoes = new QHBoxLayout;
    btnCancelar = Botao(this, "btnCancelar", "Cancelar");
    btnImprimir = Botao(this, "btnImprimir", "Imprimir Danfe");
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnImprimir);
    botoes->addStretch(1);
    raiz->addLayout(botoes);

    MenuSair(this);

    connect(btnOK, &QPushButton::clicked, this, &TfrmNotasComprovantes::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmNotasComprovantes::btnCancelarClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmNotasComprovantes::btnImprimirClick);

    SenhaSupervisor = PerguntaSupervisor(ctx_, this);
}

void TfrmNotasComprovantes::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    dataini->setDate(QDate::currentDate());
    datafin->setDate(QDate::currentDate());
    Combo->setCurrentIndex(0);
    btnOKClick();
}

void TfrmNotasComprovantes::btnOKClick() {
    // Receipts with or without a customer row.
    std::string sql = "select v.codigo,v.data , v.numero, v.nfce_serie,\n"
                      "v.nfce_num, c.nome, v.valor_total,V.COD_SUP_AUT,\n"
                      "v.cancelado, v.chave_nfce, v.offline,\n"
                      "v.nfce_protocolo, v.cod_cliente, v.erro_contingencia, v.CHAVE_NFCE_OFF from cupom v\n"
                      "left join cliente c\n"
                      "on ( c.codigo = v.cod_cliente )\n"
                      "where v.data between :dataini and :datafim\n";
    if (Combo->currentIndex() == 1)
        sql += "and v.cancelado = 1\n";
    sql += " and v.OFFLINE = 2";
    linhas_.clear();
    try {
        Query q(ctx_.frmmodulo->Local(), sql);
        q.bind(":dataini", QDateTime(dataini->date(), QTime(0, 0)))
            .bind(":datafim", QDateTime(datafin->date(), QTime(23, 59, 59, 999)))
            .exec();
        linhas_ = LerDocumentosPorNumero(q);
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    grid->clearContents();
    grid->setRowCount(static_cast<int>(linhas_.size()));
    for (int i = 0; i < static_cast<int>(linhas_.size()); ++i) {
        const DocumentoVenda &l = linhas_[i];
        const QString celulas[] = {l.DATA.toString("dd/MM/yyyy"), Q(l.NUMERO), Q(l.NOME),
                                   Q(Dinheiro(l.VALOR_TOTAL))};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(celulas[c]);
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setBackground(l.CANCELADO == 1 ? QColor(255, 145, 145) : QColor(187, 255, 187));
            item->setForeground(Qt::black);
            grid->setItem(i, c, item);
        }
    }
    if (!linhas_.empty())
        grid->setCurrentCell(0, 0);
}

const DocumentoVenda *TfrmNotasComprovantes::selecionada() const {
    const int linha = grid->currentRow();
    return linha >= 0 && linha < static_cast<int>(linhas_.size()) ? &linhas_[linha] : nullptr;
}

void TfrmNotasComprovantes::recarregar(int linha) {
    btnOKClick();
    if (linha >= 0 && linha < grid->rowCount())
        grid->setCurrentCell(linha, 0);
}

void TfrmNotasComprovantes::btnCancelarClick() {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return;
    const DocumentoVenda linha = *selecao;
    if (!SenhaSupervisor || !SenhaSupervisor())
        return;
    const int posicao = grid->currentRow();
    try {
        const auto r = CancelarComprovante(ctx_, linha, ctx_.modulo.CodSupervisor);
        app::ExibeDialogo(ctx_,
                          r == ResultadoCancelamento::JaCancelado ? "Cupom já cancelado!" : "Cupom Cancelado",
                          "Comprovantes de Vendas", app::tdtInfo);
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    recarregar(posicao);
}

void TfrmNotasComprovantes::btnImprimirClick() {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return;
    const DocumentoVenda linha = *selecao;
    const int posicao = grid->currentRow();
    try {
        ReimprimirDocumento(ctx_, linha);
    } catch (const ArquivoNaoEncontrado &e) {
        app::ExibeDialogo(ctx_, e.what(), "Gerenciador de Arquivos", app::tdtInfo);
        return;
    } catch (const std::exception &e) {
        ErroBanco(this, e);
        return;
    }
    recarregar(posicao);
}

} // namespace zv::backoffice
