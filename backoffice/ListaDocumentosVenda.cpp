#include "backoffice/ListaDocumentosVenda.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::backoffice {

std::vector<DocumentoVenda> DocumentosDoPeriodo(app::TContexto &contexto, const std::string &sql,
                                                const QDate &inicio, const QDate &fim,
                                                const std::function<void(platform::db::Query &)> &ligar) {
    platform::db::Query q(contexto.frmmodulo->Local(), sql);
    q.bind(":dataini", QDateTime(inicio, QTime(0, 0)))
        .bind(":datafim", QDateTime(fim, QTime(23, 59, 59, 999)));
    if (ligar)
        ligar(q);
    q.exec();
    return LerDocumentosPorNumero(q);
}

void PreencherGradeDocumentos(QTableWidget *grade, const std::vector<DocumentoVenda> &linhas,
                              const std::function<QStringList(const DocumentoVenda &)> &celulas,
                              const std::function<std::optional<QColor>(const DocumentoVenda &)> &cor) {
    grade->clearContents();
    grade->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
        const QStringList textos = celulas(linhas[i]);
        const std::optional<QColor> fundo = cor(linhas[i]);
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            if (c == textos.size() - 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (fundo) {
                item->setBackground(*fundo);
                item->setForeground(Qt::black);
            }
            grade->setItem(i, c, item);
        }
    }
    if (!linhas.empty())
        grade->setCurrentCell(0, 0);
}

const DocumentoVenda *DocumentoSelecionado(const QTableWidget *grade,
                                           const std::vector<DocumentoVenda> &linhas) {
    const int linha = grade->currentRow();
    return linha >= 0 && linha < static_cast<int>(linhas.size()) ? &linhas[linha] : nullptr;
}

TJanelaDocumentosVenda::TJanelaDocumentosVenda(app::TContexto &contexto, QWidget *pai, const QString &titulo,
                                               const QStringList &filtros)
    : QDialog(pai), ctx_(contexto), raiz_(new QVBoxLayout(this)) {
    CabecalhoDocumentos(this, raiz_, titulo, lbTitulo, imgClose);
    FiltroDocumentos(this, raiz_, filtros, Combo, dataini, datafin, btnOK);
    grid = new QTableWidget(this);
    grid->setObjectName("grid");
    MenuSair(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    SenhaSupervisor = PerguntaSupervisor(ctx_, this);
}

const DocumentoVenda *TJanelaDocumentosVenda::selecionada() const {
    return DocumentoSelecionado(grid, linhas_);
}

std::optional<DocumentoVenda> TJanelaDocumentosVenda::selecionadaAutorizada() {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return std::nullopt;
    DocumentoVenda linha = *selecao;
    if (!SenhaSupervisor || !SenhaSupervisor())
        return std::nullopt;
    return linha;
}

void TJanelaDocumentosVenda::recarregar(int linha) {
    btnOKClick();
    if (linha >= 0 && linha < grid->rowCount())
        grid->setCurrentCell(linha, 0);
}

void TJanelaDocumentosVenda::reimprimirSelecionada(const std::function<void(const std::string &)> &aviso) {
    const DocumentoVenda *selecao = selecionada();
    if (!selecao)
        return;
    const DocumentoVenda linha = *selecao;
    const int posicao = grid->currentRow();
    if (ReimprimirDaJanela(ctx_, this, linha, aviso))
        recarregar(posicao);
}

bool ReimprimirDaJanela(app::TContexto &contexto, QWidget *janela, const DocumentoVenda &linha,
                        const std::function<void(const std::string &)> &aviso) {
    try {
        ReimprimirDocumento(contexto, linha);
        return true;
    } catch (const ArquivoNaoEncontrado &e) {
        aviso(e.what());
    } catch (const std::exception &e) {
        ErroBanco(janela, e);
    }
    return false;
}

} // namespace zv::backoffice
