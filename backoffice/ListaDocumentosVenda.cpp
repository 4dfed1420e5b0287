#include "backoffice/ListaDocumentosVenda.h"

#include "app/Contexto.h"
#include "app/frmmodulo.h"
#include "backoffice/JanelaConsulta.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QTableWidget>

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
