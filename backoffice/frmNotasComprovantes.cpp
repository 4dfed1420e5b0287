#include "backoffice/frmNotasComprovantes.h"

#include "app/Contexto.h"
#include "app/frmDialog.h"
#include "app/frmmodulo.h"
#include "app/frmsenha.h"
#include "backoffice/JanelaConsulta.h"
#include "backoffice/ListaDocumentosVenda.h"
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
    : TJanelaDocumentosVenda(contexto, pai, QString::fromUtf8("Comprovantes de Vendas"),
                             {"Todas", "Canceladas"}) {
    setObjectName("frmNotasComprovantes");
    setWindowTitle("Notas Fiscais de Comprovante");
    resize(760, 500);
    PrepararGrade(grid, {"Data", "Cod Venda", "Nome do Cliente", "Total Venda"});
    ColunasNaLargura(grid, 2); // as the NFC-e list: the customer's name takes the room left, no head cut
    raiz_->addWidget(grid, 1);
    auto *botoes = new QHBoxLayout;
    btnCancelar = Botao(this, "btnCancelar", "&Cancelar");
    btnImprimir = Botao(this, "btnImprimir", "&Imprimir Danfe");
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnImprimir);
    botoes->addStretch(1);
    raiz_->addLayout(botoes);

    connect(btnCancelar, &QPushButton::clicked, this, &TfrmNotasComprovantes::btnCancelarClick);
    connect(btnImprimir, &QPushButton::clicked, this, &TfrmNotasComprovantes::btnImprimirClick);
}

void TfrmNotasComprovantes::showEvent(QShowEvent *evento) {
    QDialog::showEvent(evento);
    periodoDoMovimento();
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
        linhas_ = DocumentosDoPeriodo(ctx_, sql, dataini->date(), datafin->date());
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    PreencherGradeDocumentos(
        grid, linhas_,
        [data = DataDaGrade()](const DocumentoVenda &l) mutable {
            return QStringList{data(l.DATA), Q(l.NUMERO), Q(l.NOME), Q(Dinheiro(l.VALOR_TOTAL))};
        },
        [](const DocumentoVenda &l) -> std::optional<QColor> {
            return l.CANCELADO == 1 ? QColor(255, 145, 145) : QColor(187, 255, 187);
        });
}

void TfrmNotasComprovantes::btnCancelarClick() {
    const std::optional<DocumentoVenda> autorizada = selecionadaAutorizada();
    if (!autorizada)
        return;
    const DocumentoVenda &linha = *autorizada;
    const int posicao = grid->currentRow();
    try {
        std::string vouchers;
        const auto r = CancelarComprovante(ctx_, linha, ctx_.modulo.CodSupervisor, &vouchers);
        app::ExibeDialogo(ctx_,
                          r == ResultadoCancelamento::JaCancelado
                              ? "Cupom já cancelado!"
                              : (vouchers.empty() ? "Cupom Cancelado" : "Cupom Cancelado\r" + vouchers),
                          "Comprovantes de Vendas", app::tdtInfo);
    } catch (const std::exception &e) {
        ErroBanco(this, e);
    }
    recarregar(posicao);
}

void TfrmNotasComprovantes::btnImprimirClick() {
    reimprimirSelecionada([this](const std::string &aviso) {
        app::ExibeDialogo(ctx_, aviso, "Gerenciador de Arquivos", app::tdtInfo);
    });
}

} // namespace zv::backoffice
