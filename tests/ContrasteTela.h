#pragma once

// Whether a window reads: its own pixels grabbed, each visible label's, field's, button's and list line's
// text measured against its ground.

#include "platform/ui/Cores.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zv::test {

// The colour the area is mostly painted with (its ground) and the one farthest from it (its text: the
// glyphs' smoothed edges only blend towards the ground), with their contrast.
struct Leitura {
    QColor texto, fundo;
    double contraste = 21;
};

inline Leitura Ler(const QImage &imagem, const QRect &area) {
    std::map<QRgb, int> vezes;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++vezes[imagem.pixel(x, y) | 0xFF000000];
    Leitura l;
    if (vezes.empty())
        return l;
    const auto fundo = std::max_element(vezes.begin(), vezes.end(),
                                        [](const auto &a, const auto &b) { return a.second < b.second; });
    l.fundo = QColor::fromRgb(fundo->first);
    l.texto = l.fundo;
    l.contraste = 1;
    for (const auto &[cor, n] : vezes) {
        const double c = platform::ui::Contraste(QColor::fromRgb(cor), l.fundo);
        if (c > l.contraste) {
            l.contraste = c;
            l.texto = QColor::fromRgb(cor);
        }
    }
    return l;
}

namespace detalhe {

inline std::string Descrever(const QWidget &w, const QString &texto, const Leitura &l) {
    return QStringLiteral("%1 %2 \"%3\"%4: %5 sobre %6, %7:1")
        .arg(QString::fromLatin1(w.metaObject()->className()), w.objectName(), texto.left(40),
             w.isEnabled() ? QString() : QStringLiteral(" (inativo)"), l.texto.name(), l.fundo.name())
        .arg(l.contraste, 0, 'f', 2)
        .toStdString();
}

// The lines of a list in sight, each on its own ground (a selected one on the selection's).
inline void LinhasIlegiveis(QWidget &janela, const QImage &imagem, QAbstractItemView &lista,
                            std::vector<std::string> &ilegiveis) {
    const QAbstractItemModel *m = lista.model();
    if (!m)
        return;
    QWidget *vista = lista.viewport();
    for (int r = 0; r < m->rowCount(lista.rootIndex()); ++r)
        for (int c = 0; c < m->columnCount(lista.rootIndex()); ++c) {
            const QModelIndex i = m->index(r, c, lista.rootIndex());
            const QString texto = i.data().toString();
            const QRect celula = lista.visualRect(i).intersected(vista->rect()).adjusted(1, 1, -1, -1);
            if (texto.trimmed().isEmpty() || celula.isEmpty())
                continue;
            const QRect area =
                QRect(vista->mapTo(&janela, celula.topLeft()), celula.size()).intersected(imagem.rect());
            if (area.isEmpty())
                continue;
            const Leitura l = Ler(imagem, area);
            if (l.contraste < 4.5)
                ilegiveis.push_back(Descrever(lista, QStringLiteral("linha %1: ").arg(r) + texto, l));
        }
}

// An empty field's hint, read from its glyphs alone: the field drawn with its hint and without it, in one
// state (the same focus, frame and cursor), and the text taken among the pixels that differ. The whole
// field's farthest colour would be the cursor's or the focus frame's, which read whatever the hint's grey.
inline Leitura LerDica(QLineEdit &campo) {
    const QRect area = campo.rect().adjusted(3, 3, -3, -3); // inside the frame
    const QString dica = campo.placeholderText();
    const QImage com = campo.grab().toImage();
    campo.setPlaceholderText(QString());
    const QImage sem = campo.grab().toImage();
    campo.setPlaceholderText(dica);
    Leitura l = Ler(sem, area);
    l.texto = l.fundo;
    l.contraste = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (com.pixel(x, y) == sem.pixel(x, y))
                continue;
            const QColor cor = QColor::fromRgb(com.pixel(x, y) | 0xFF000000);
            if (const double c = platform::ui::Contraste(cor, l.fundo); c > l.contraste) {
                l.contraste = c;
                l.texto = cor;
            }
        }
    return l;
}

} // namespace detalhe

// Every visible label, field (or its hint, when empty), button and list line of the window whose text reads
// below 4.5:1, described.
inline std::vector<std::string> TextosIlegiveis(QWidget &janela) {
    // A selection is painted in the selection's colours, not the field's: measure the field's own.
    for (auto *campo : janela.findChildren<QLineEdit *>())
        campo->deselect();
    const QImage imagem = janela.grab().toImage();
    std::vector<std::string> ilegiveis;
    for (QWidget *w : janela.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString texto;
        QRect area;
        if (auto *rotulo = qobject_cast<QLabel *>(w)) {
            texto = rotulo->text();
            area = rotulo->contentsRect();
        } else if (auto *campo = qobject_cast<QLineEdit *>(w)) {
            // An empty field shows its hint, which must read as well as what is typed over it.
            if (campo->text().isEmpty() && !campo->placeholderText().trimmed().isEmpty()) {
                const Leitura l = detalhe::LerDica(*campo);
                if (l.contraste < 4.5)
                    ilegiveis.push_back(detalhe::Descrever(*w, campo->placeholderText(), l));
                continue;
            }
            texto = campo->text();
            area = campo->rect().adjusted(3, 3, -3, -3); // inside the frame
        } else if (auto *lista = qobject_cast<QComboBox *>(w); lista && !lista->isEditable()) {
            texto = lista->currentText();
            area = lista->rect().adjusted(3, 3, -24, -3); // without the arrow
        } else if (auto *botao = qobject_cast<QAbstractButton *>(w)) {
            texto = botao->text();
            area = botao->rect().adjusted(4, 4, -4, -4); // inside the frame
        } else if (auto *linhas = qobject_cast<QAbstractItemView *>(w)) {
            detalhe::LinhasIlegiveis(janela, imagem, *linhas, ilegiveis);
            continue;
        }
        if (texto.trimmed().isEmpty())
            continue;
        area = QRect(w->mapTo(&janela, area.topLeft()), area.size()).intersected(imagem.rect());
        if (area.isEmpty())
            continue;
        const Leitura l = Ler(imagem, area);
        if (l.contraste < 4.5)
            ilegiveis.push_back(detalhe::Descrever(*w, texto, l));
    }
    return ilegiveis;
}

// The heads of the window's visible tables that are narrower than their caption (cut or elided), described.
// A head over a selected line is measured in bold, as it is drawn then.
inline std::vector<std::string> CabecalhosCortados(QWidget &janela) {
    std::vector<std::string> cortados;
    for (QTableView *tabela : janela.findChildren<QTableView *>()) {
        QHeaderView *cabeca = tabela->horizontalHeader();
        const QAbstractItemModel *m = tabela->model();
        if (!tabela->isVisible() || !cabeca->isVisible() || !m)
            continue;
        const int margem = 2 * cabeca->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabeca);
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString texto = m->headerData(c, Qt::Horizontal).toString();
            if (cabeca->isSectionHidden(c) || texto.trimmed().isEmpty())
                continue;
            QFont fonte = cabeca->font();
            const QItemSelectionModel *selecao = tabela->selectionModel();
            fonte.setBold(cabeca->highlightSections() && selecao &&
                          selecao->columnIntersectsSelection(c, tabela->rootIndex()));
            const int precisa = QFontMetrics(fonte).horizontalAdvance(texto) + margem;
            if (cabeca->sectionSize(c) < precisa)
                cortados.push_back(QStringLiteral("%1 \"%2\": %3 de %4 pixels")
                                       .arg(tabela->objectName(), texto)
                                       .arg(cabeca->sectionSize(c))
                                       .arg(precisa)
                                       .toStdString());
        }
    }
    return cortados;
}

} // namespace zv::test
