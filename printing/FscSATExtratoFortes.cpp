/*
 * Lays out an electronic fiscal receipt (CF-e SAT) for a narrow paper roll and delivers it to a
 * printer, a preview window, a PDF or an HTML file. Imprimir() runs Montar(), which builds the
 * page, then Saida(), which sends it out; they share FPaginas and FTitulo, so the order matters.
 * Leiaute chooses what to print from the CF-e and the report's options, and Bobina turns each
 * piece into positioned items. Both work on Bobina::y, the current height in millimetres: blocks
 * start there and move it down, so the order of calls is the order on paper.
 */
#include "printing/FscSATExtratoFortes.h"

#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/dfeutil.h"
#include "fiscal/base/mascaras.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/CFeCanc.h"
#include "fiscal/sat/FscSATClass.h"
#include "platform/os/Paths.h"
#include "platform/report/Code128.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "printing/QRCodeBitmap.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace zv::printing {

namespace rpt = platform::report;

namespace {

// 96 pixels per inch divided by 25.4 mm per inch. The options that come in screen pixels (roll
// width, logo size, final space) are divided by this before they meet the layout, which works in
// millimetres.
constexpr double kPixelsPorMm = 3.7795275590551181;
// One font unit is 1/720 inch, so a measured advance of 720 units becomes 25.4 mm.
constexpr double kMmPorUnidade = 25.4 / 720.0;

// Reads the string as UTF-8. The accented literals passed through here depend on the source being
// compiled as UTF-8 too.
QString Q(const std::string &s) {
    return QString::fromStdString(s);
}

// Fonts in units of 1/720 inch, as the report layer paints them.
QFont Fonte(double pontos, bool negrito = false, bool mono = false) {
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // Ten units make one point: 6.5 becomes 65 units, which is 65/720 inch. Qt does not accept a
    // pixel size of zero or less, hence the floor of 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pontos * 10))));
    f.setBold(negrito);
    // Hinting would fit glyphs to a pixel grid, and widths would then stop scaling evenly with the
    // font size; the layout relies on measured widths matching the painted ones.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Width in millimetres of the text as a single line. It holds for fonts whose pixel size is in
// 1/720 inch, as Fonte() makes them; a font sized in another unit would be measured wrongly.
double LarguraTexto(const QString &t, const QFont &f) {
    return QFontMetricsF(f).horizontalAdvance(t) * kMmPorUnidade;
}

enum class Alinha { Esquerda, Centro, Direita };

// The receipt as it grows down the roll: texts wrapped to their column, lines, pictures.
class Bobina {
public:
    explicit Bobina(double largura) : largura_(largura) {}

    // The usable width in millimetres, already without the side margins; x = 0 is the left margin.
    double largura() const { return largura_; }
    // Height of the next line, in millimetres from the start of the content. Public because
    // Leiaute reads it to place pictures and columns side by side and then moves it itself.
    double y = 0;
    std::vector<rpt::PageItem> itens;

    // A text in the column [x, x + w) from the current line; returns its height. With `avancar` the
    // next line starts below it.
    double Texto(const QString &texto, const QFont &f, Alinha a = Alinha::Esquerda, double x = 0,
                 double w = -1, bool avancar = true) {
        // A negative width means everything from x to the right edge.
        if (w < 0)
            w = largura_ - x;
        const QFontMetricsF fm(f);
        const double alturaLinha = fm.height() * kMmPorUnidade;
        const double ascendente = fm.ascent() * kMmPorUnidade;
        const std::vector<QString> linhas = rpt::LinhasDoTexto(texto, f, w);
        rpt::TextItem item;
        item.font = f;
        item.color = Qt::black;
        const double altura = static_cast<double>(linhas.size()) * alturaLinha;
        item.rect = QRectF(x, y, w, altura);
        for (size_t i = 0; i < linhas.size(); ++i) {
            // Each wrapped line is measured by itself, since centring and right alignment depend
            // on that line's own width.
            const double lw = fm.horizontalAdvance(linhas[i]) * kMmPorUnidade;
            double lx = x;
            if (a == Alinha::Centro)
                lx += (w - lw) / 2;
            else if (a == Alinha::Direita)
                lx += w - lw;
            // The point stored is the baseline, not the top of the line: line i starts at y + i *
            // alturaLinha and the ascent brings it down to where the letters stand.
            item.lines.push_back(
                {linhas[i], QPointF(lx, y + static_cast<double>(i) * alturaLinha + ascendente)});
        }
        itens.push_back(std::move(item));
        // Callers that set several columns side by side pass false, so that every column starts at
        // the same y, and then advance once by the tallest.
        if (avancar)
            y += altura;
        return altura;
    }

    // A label on the left and its value on the right of the same line.
    void Par(const QString &rotulo, const QString &valor, const QFont &f) {
        // The value takes its own width plus 0.5 mm of slack, so rounding does not wrap it, but at
        // most half the roll. On a 76 mm width a value measuring 11.5 mm gets 12 mm and the label
        // the other 64 mm.
        const double wValor = std::min(largura_ / 2, LarguraTexto(valor, f) + 0.5);
        const double h1 = Texto(rotulo, f, Alinha::Esquerda, 0, largura_ - wValor, false);
        const double h2 = Texto(valor, f, Alinha::Direita, largura_ - wValor, wValor, false);
        // Either side may wrap, so the next line goes below the taller one.
        y += std::max(h1, h2);
    }

    void Linha() {
        y += 0.8;
        itens.push_back(rpt::LineItem{QPointF(0, y), QPointF(largura_, y), 0.2});
        y += 0.8;
    }
    void Espaco(double mm) { y += mm; }

    // Places the picture without moving y; the caller advances by the height it reserved. With
    // `proporcao` false the image may be stretched to fill `lugar`.
    void Imagem(const QImage &img, const QRectF &lugar, bool nitida, bool proporcao = true) {
        rpt::PictureItem p;
        p.rect = lugar;
        p.image = img;
        p.crisp = nitida;
        p.keepAspect = proporcao;
        itens.push_back(std::move(p));
    }

private:
    double largura_;
};

QString Valor(double v, const char *mascara = ",0.00") {
    return Q(base::FormatarValorBr(v, mascara));
}

// A 44-digit key in groups of four.
QString ChaveAgrupada(const std::string &id) {
    return Q(base::FormatarChaveAcesso(id));
}

// Pads the serial number with zeros to nine digits, in groups of three.
QString NumeroSerie(int nserie) {
    return Q(base::FormatarValorBr(nserie, "000,000,000"));
}

// The CF-e holds the issue date and time as separate values. The whole-day part of one and the
// fraction of the other add up to a single moment, so any stray time in dEmi or date in hEmi is
// dropped.
QString DataHora(base::TDateTime dEmi, base::TDateTime hEmi) {
    return Q(base::FormatarDataHoraBr(sat::ParteData(dEmi) + sat::ParteHora(hEmi), "DD/MM/YYYY - hh:nn:ss"));
}

// The layout of one receipt on the roll.
class Leiaute {
public:
    // Keeps references only: the report and the roll must both outlive the layout object, as they
    // do in Montar().
    Leiaute(const TFscSATExtratoFortes &r, Bobina &b) : r_(r), b_(b) {}

    void Venda(const sat::TCFe &cfe, bool resumido) {
        // QRCode() reads this much later to decide on the note about the items' taxes, so it is
        // set before anything is laid out.
        resumido_ = resumido;
        Cabecalho(cfe);
        NumeroExtrato(cfe.ide.tpAmb, base::FormatarValorBr(cfe.ide.nCFe, "000000"));
        BandaTeste(cfe.ide.tpAmb);
        // In the side layout the consumer, the serial number and the date belong to the panel
        // beside the QR code, so they are not placed here or before the key.
        if (!r_.ImprimeQRCodeLateral)
            Consumidor(cfe);
        if (!resumido) {
            Legenda();
            for (int i = 0; i < cfe.Det.Count(); ++i)
                Item(cfe.Det[i], i + 1 == cfe.Det.Count());
        }
        Totais(cfe, resumido);
        Pagamentos(cfe);
        ObservacoesFisco(cfe);
        Entrega(cfe);
        ObservacoesContribuinte(cfe, resumido);
        b_.Linha();
        if (!r_.ImprimeQRCodeLateral)
            SatEDataHora(cfe.ide.nserieSAT, cfe.ide.dEmi(), cfe.ide.hEmi());
        Chave(cfe.infCFe.ID);
        if (r_.ImprimeQRCode)
            QRCode(QRDe(cfe.infCFe.ID, cfe.ide, cfe.Total.vCFe.ToDouble(), cfe.Dest.CNPJCPF), &cfe, true,
                   cfe.ide.nserieSAT, cfe.ide.dEmi(), cfe.ide.hEmi());
        Rodape();
    }

    // Two blocks on one receipt: first the sale that was cancelled, then the cancellation
    // document, each with its own key, bar codes and QR code. The header, the consumer, the total
    // and the test band come from the sale; the receipt number comes from the cancellation.
    void Cancelamento(const sat::TCFe &cfe, const sat::TCFeCanc &canc) {
        Cabecalho(cfe);
        NumeroExtrato(cfe.ide.tpAmb, std::to_string(canc.ide.nCFe));
        b_.Texto(QStringLiteral("CANCELAMENTO"), Fonte(8, true), Alinha::Centro);
        BandaTeste(cfe.ide.tpAmb);
        b_.Linha();
        b_.Texto(QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"), Fonte(7, true),
                 Alinha::Centro);
        Consumidor(cfe);
        b_.Par(QStringLiteral("TOTAL R$   "), Valor(cfe.Total.vCFe.ToDouble()), Fonte(8, true));
        if (!r_.ImprimeQRCodeLateral)
            SatEDataHora(cfe.ide.nserieSAT, cfe.ide.dEmi(), cfe.ide.hEmi());
        Chave(cfe.infCFe.ID);
        if (r_.ImprimeQRCode)
            QRCode(QRDe(cfe.infCFe.ID, cfe.ide, cfe.Total.vCFe.ToDouble(), cfe.Dest.CNPJCPF), &cfe, false,
                   cfe.ide.nserieSAT, cfe.ide.dEmi(), cfe.ide.hEmi());
        b_.Linha();
        b_.Texto(QStringLiteral("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"), Fonte(7, true),
                 Alinha::Centro);
        if (!r_.ImprimeQRCodeLateral)
            SatEDataHora(canc.ide.nserieSAT, canc.ide.dEmi(), canc.ide.hEmi());
        Chave(canc.infCFe.ID);
        // A null CF-e tells QRCode() that this is the cancellation's own code, whose side panel
        // leaves the consumer out.
        if (r_.ImprimeQRCode)
            QRCode(QRDe(canc.infCFe.ID, canc.ide, canc.Total.vCFe.ToDouble(), canc.Dest.CNPJCPF), nullptr,
                   false, canc.ide.nserieSAT, canc.ide.dEmi(), canc.ide.hEmi());
        // Neither side panel of the cancellation carries the app message: it prints below in both forms.
        MensagemApp();
        Rodape();
    }

private:
    const TFscSATExtratoFortes &r_;
    Bobina &b_;
    // The short receipt has no items, so no note about the items' taxes either.
    bool resumido_ = false;

    // Tries the logo file first, then the bytes in PictureLogo, so a path that is missing or
    // cannot be loaded still falls back to the embedded picture. A null image means no logo, and
    // the header then takes no space for it.
    QImage Logo() const {
        if (!r_.LogoVisible)
            return {};
        QImage img;
        if (!r_.Logo.empty() && QFileInfo::exists(Q(r_.Logo)) && img.load(Q(r_.Logo)))
            return img;
        if (!r_.PictureLogo.empty())
            img.loadFromData(reinterpret_cast<const uchar *>(r_.PictureLogo.data()),
                             static_cast<int>(r_.PictureLogo.size()));
        return img.width() + img.height() > 0 ? img : QImage();
    }

    void Cabecalho(const sat::TCFe &cfe) {
        const auto &e = cfe.Emit;
        const auto &end = e.EnderEmit;
        std::string endereco = end.xLgr;
        if (!end.nro.empty())
            endereco += ", " + end.nro;
        if (!end.xCpl.empty())
            endereco += " - " + end.xCpl;
        endereco += "\r\n" + end.xBairro;
        if (!end.xMun.empty())
            endereco += " - " + end.xMun;
        // Zero stands for a postal code that was not given.
        if (end.CEP != 0)
            endereco += " - " + base::FormatarCEPNumero(end.CEP);
        std::string cnpj = "CNPJ:" + e.CNPJ;
        if (!e.IE.empty())
            cnpj += " IE:" + e.IE;
        if (!e.IM.empty())
            cnpj += " IM:" + e.IM;

        const QImage logo = Logo();
        double x = 0;
        const double topo = b_.y;
        double fimLogo = topo;
        if (!logo.isNull()) {
            // From screen pixels to millimetres: the default 77 x 50 becomes about 20.4 x 13.2 mm.
            const double w = r_.LogoWidth / kPixelsPorMm, h = r_.LogoHeigth / kPixelsPorMm;
            // Beside the text, the logo takes the left and the text column starts 1 mm after it,
            // with y left at the top. Otherwise the logo stands above the text, y moves below it
            // and the text keeps the full width.
            if (r_.ImprimeLogoLateral) {
                b_.Imagem(logo, QRectF(0, topo, w, h), false, !r_.LogoStretch);
                x = w + 1;
                fimLogo = topo + h;
            } else {
                const double lx = r_.LogoCenter ? (b_.largura() - w) / 2 : 0;
                b_.Imagem(logo, QRectF(lx, topo, w, h), false, !r_.LogoStretch);
                b_.y += h + 1;
            }
        }
        const double w = b_.largura() - x;
        b_.Texto(Q(e.xFant), Fonte(9, true), Alinha::Centro, x, w);
        b_.Texto(Q(e.xNome), Fonte(7), Alinha::Centro, x, w);
        b_.Texto(Q(endereco), Fonte(7), Alinha::Centro, x, w);
        const QString linhaCnpj = Q(cnpj);
        b_.Texto(linhaCnpj, DiminuirFonteSeNecessario(linhaCnpj, Fonte(7), w, 6), Alinha::Centro, x, w);
        // With the logo at the side the text may end above the logo's bottom edge; the rule must
        // clear both. Without a side logo fimLogo is still the top, so this changes nothing.
        b_.y = std::max(b_.y, fimLogo);
        b_.Linha();
    }

    void NumeroExtrato(base::TpcnTipoAmbiente amb, const std::string &numero) {
        // A receipt from the test environment shows 000000 in place of its number.
        const QString t = QStringLiteral("EXTRATO N° %1 do CUPOM FISCAL ELETRÔNICO - SAT")
                              .arg(amb == base::taHomologacao ? QStringLiteral("000000") : Q(numero));
        b_.Texto(t, DiminuirFonteSeNecessario(t, Fonte(8, true), b_.largura(), 6), Alinha::Centro);
    }

    void BandaTeste(base::TpcnTipoAmbiente amb) {
        if (amb != base::taHomologacao)
            return;
        b_.Espaco(1);
        b_.Texto(QStringLiteral("= T E S T E ="), Fonte(9, true), Alinha::Centro);
        const QString setas(45, '>');
        for (int i = 0; i < 3; ++i)
            b_.Texto(setas, Fonte(6, false, true), Alinha::Centro);
        b_.Espaco(1);
    }

    // The consumer's line, or nothing when there is no document and the unidentified text is off.
    QString TextoConsumidor(const sat::TCFe &cfe) const {
        // Trimmed first, so a document made only of blanks counts as none.
        const std::string doc = base::Aparar(cfe.Dest.CNPJCPF);
        if (!doc.empty())
            return QStringLiteral("CPF/CNPJ Consumidor: ") + Q(base::FormatarDocumentoCPFouCNPJ(doc));
        return r_.ImprimeCPFNaoInformado ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO") : QString();
    }

    void Consumidor(const sat::TCFe &cfe) {
        const QString t = TextoConsumidor(cfe);
        // No line at all also means no name and no separator, so the block leaves no gap.
        if (t.isEmpty())
            return;
        b_.Texto(t, Fonte(7), Alinha::Esquerda);
        if (!cfe.Dest.xNome.empty())
            b_.Texto(QStringLiteral("Razão Social/Nome: ") + Q(cfe.Dest.xNome), Fonte(7));
        b_.Linha();
    }

    // The item memo: between the sequence and the item's total.
    static constexpr double kLarguraSequencia = 4.5;
    static constexpr double kLarguraTotal = 12;
    // Characters of an item's name below which the one-line form gives way to the two-line one.
    static constexpr int kMinimoNomeUmaLinha = 10;
    static QFont FonteItem() { return Fonte(6, false, true); }
    // On a 76 mm wide layout this is 76 - 4.5 - 12 = 59.5 mm.
    double LarguraMemo() const { return b_.largura() - kLarguraSequencia - kLarguraTotal; }

    // How many "*" fit the item memo in its font.
    int CaracteresNaLinha() const {
        const QFont f = FonteItem();
        const double w = LarguraMemo();
        int n = 0;
        while (n < 500 && LarguraTexto(QString(n + 1, '*'), f) < w)
            ++n;
        return n;
    }

    void Legenda() {
        QString t = QStringLiteral("#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$");
        t.replace('|', ' ');
        b_.Texto(t, DiminuirFonteSeNecessario(t, FonteItem(), b_.largura(), 5));
        b_.Linha();
    }

    std::string LinhaDoItem(const sat::TDetCollectionItem &det, int N) const {
        const auto &p = det.Prod;
        // The EAN is used only when the option is on and the product has one; otherwise the shop's
        // own code is printed.
        const std::string codigo = r_.ImprimeCodigoEan && !base::Aparar(p.cEAN).empty()
                                       ? base::Aparar(p.cEAN)
                                       : base::Aparar(p.cProd);
        const double trib = det.Imposto.vItem12741.ToDouble();
        const std::string tributos =
            trib > 0 ? " (" + base::FormatarValorBr(trib, ",0.00") + ") " : std::string();
        // Fuel is priced to three decimals whatever the receipt's configured mask says.
        const std::string mascaraUnit = p.EhCombustivel ? ",0.000" : r_.CasasDecimais.MaskvUnCom;
        const std::string unitario = base::FormatarValorBr(p.vUnCom, mascaraUnit);
        const std::string qtd = r_.FormatarQuantidade(p.qCom.ToDouble());
        // The one-line form has a single flexible part, the name; the code, quantity, unit, price
        // and tax are kept whole. It does not carry infAdProd, which appears in the two-line form
        // below.
        if (r_.ImprimeEmUmaLinha) {
            const std::string L =
                codigo + " [DesProd] " + qtd + " " + base::Aparar(p.uCom) + " X " + unitario + tributos;
            // Counts characters of the decoded text, since an accented letter takes more than one
            // byte in the std::string. The nine characters of the placeholder are part of L: with
            // N = 46 and L of 25 characters, resto is 21, and the finished line has 25 - 9 + 21 =
            // 37. When L alone is longer than N, resto is 0.
            const int resto = std::max(0, N - static_cast<int>(QString::fromStdString(L).size()));
            const QString nome = Q(base::Aparar(p.xProd));
            // A long code leaves the name no room on one line: the item takes the two-line form.
            if (resto >= std::min<int>(static_cast<int>(nome.size()), kMinimoNomeUmaLinha)) {
                std::string linha = L;
                // The name is cut to resto characters and handed to PreencherDireita with the same
                // width, so it cannot push the quantity and price past the memo.
                linha.replace(
                    linha.find("[DesProd]"), 9,
                    base::PreencherDireita(nome.left(resto).toStdString(), static_cast<size_t>(resto)));
                return linha;
            }
        }
        std::string primeira = codigo + " " + base::Aparar(p.xProd);
        if (!det.infAdProd.empty()) {
            std::string inf = det.infAdProd;
            // Semicolons in the item's additional information serve as line breaks.
            std::replace(inf.begin(), inf.end(), ';', '\n');
            primeira += "-" + inf;
        }
        const std::string segunda =
            base::DistribuirEspacos(qtd + "|" + p.uCom + " X " + unitario + "|" + tributos + "|" + "|",
                                    static_cast<size_t>(N), U'|', U' ', false);
        return primeira + "\n" + segunda;
    }

    void Item(const sat::TDetCollectionItem &det, bool ultimo) {
        const auto &p = det.Prod;
        const QFont f = FonteItem();
        // The sequence, the memo and the total are three columns starting at the same y; none
        // advances the roll, and the tallest, normally the memo, sets where the next item begins.
        const double h0 = b_.Texto(Q(base::FormatarValorBr(det.nItem, "000")), f, Alinha::Esquerda, 0,
                                   kLarguraSequencia, false);
        const double h1 = b_.Texto(Q(LinhaDoItem(det, CaracteresNaLinha())), f, Alinha::Esquerda,
                                   kLarguraSequencia, LarguraMemo(), false);
        const double h2 = b_.Texto(Valor(p.vProd.ToDouble()), f, Alinha::Direita,
                                   b_.largura() - kLarguraTotal, kLarguraTotal, false);
        b_.y += std::max({h0, h1, h2});
        bool extras = false;
        if (r_.ImprimeDescAcrescItem) {
            const struct {
                const char *rotulo;
                double valor;
                const char *mascara;
            } linhas[] = {
                {"desconto sobre item", p.vDesc.ToDouble(), "-,0.00"},
                {"acréscimo sobre item", p.vOutro.ToDouble(), "+,0.00"},
                {"rateio de desconto sobre subtotal", p.vRatDesc.ToDouble(), "-,0.00"},
                {"rateio de acréscimo sobre subtotal", p.vRatAcr.ToDouble(), "+,0.00"},
            };
            for (const auto &l : linhas)
                if (l.valor > 0) {
                    b_.Par(QString::fromUtf8(l.rotulo), Valor(l.valor, l.mascara), Fonte(6.5));
                    extras = true;
                }
        }
        const double deducao = det.Imposto.ISSQN.vDeducISSQN.ToDouble();
        if (deducao > 0) {
            b_.Par(QStringLiteral("Dedução para ISSQN"), Valor(deducao, "-,0.00"), Fonte(6.5));
            b_.Par(QStringLiteral("Base de cálculo ISSQN"), Valor(det.Imposto.ISSQN.vBC.ToDouble()),
                   Fonte(6.5));
            extras = true;
        }
        // Separates an item with extra lines from the following one. The last item needs no gap
        // because Totais() opens with its own.
        if (extras && !ultimo)
            b_.Espaco(1.5);
    }

    void Totais(const sat::TCFe &cfe, bool resumido) {
        if (!resumido)
            b_.Espaco(1.5);
        const auto &t = cfe.Total;
        // Surcharges minus discounts on the items, so a negative result is a net discount: 1.00 -
        // 3.50 gives -2.50.
        const double descAcre = (t.ICMSTot.vOutro - t.ICMSTot.vDesc).ToDouble();
        const double descSub = t.DescAcrEntr.vDescSubtot.ToDouble();
        const double acreSub = t.DescAcrEntr.vAcresSubtot.ToDouble();
        const QFont f = Fonte(7);
        // The gross total is worth a line only when some discount or surcharge makes it differ
        // from the final total; otherwise TOTAL R$ stands alone.
        if (descAcre != 0 || descSub != 0 || acreSub != 0)
            b_.Par(QStringLiteral("Total Bruto de Itens"), Valor(t.ICMSTot.vProd.ToDouble()), f);
        if (descAcre != 0)
            b_.Par(QStringLiteral("Total de descontos / acréscimos sobre item"),
                   QString(descAcre < 0 ? '-' : '+') + Valor(std::fabs(descAcre)), f);
        if (descSub > 0)
            b_.Par(QStringLiteral("Desconto sobre subtotal"), Valor(descSub, "-,0.00"), f);
        if (acreSub > 0)
            b_.Par(QStringLiteral("Acréscimo sobre subtotal"), Valor(acreSub, "+,0.00"), f);
        b_.Par(QStringLiteral("TOTAL R$"), Valor(t.vCFe.ToDouble()), Fonte(9, true));
    }

    void Pagamentos(const sat::TCFe &cfe) {
        b_.Espaco(1.5);
        const QFont f = Fonte(7);
        for (int i = 0; i < cfe.Pagto.Count(); ++i)
            b_.Par(Q(base::CodigoMPParaDescricao(cfe.Pagto[i].cMP)), Valor(cfe.Pagto[i].vMP.ToDouble()), f);
        // Change is printed only when some was given.
        if (cfe.Pagto.vTroco.ToDouble() > 0)
            b_.Par(QStringLiteral("Troco R$"), Valor(cfe.Pagto.vTroco.ToDouble()), f);
    }

    void ObservacoesFisco(const sat::TCFe &cfe) {
        std::vector<std::string> linhas;
        if (cfe.Emit.cRegTrib == base::RTSimplesNacional)
            linhas.push_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
        // The reader keeps a 0.06/0.07 CF-e's notes in both lists: each note once.
        for (const auto *lista : {&cfe.obsFisco, &cfe.InfAdic.obsFisco})
            for (int i = 0; i < lista->Count(); ++i) {
                // Field and text together identify a note, so two notes with the same field but
                // different texts are both kept, in the order they were read.
                const std::string linha = (*lista)[i].xCampo + "-" + (*lista)[i].xTexto;
                if (std::find(linhas.begin(), linhas.end(), linha) == linhas.end())
                    linhas.push_back(linha);
            }
        if (linhas.empty())
            return;
        b_.Espaco(1);
        for (const auto &l : linhas)
            b_.Texto(Q(l), Fonte(6.5));
    }

    void Entrega(const sat::TCFe &cfe) {
        const auto &e = cfe.Entrega;
        auto a = [](const std::string &s) { return base::Aparar(s); };
        // The state by itself does not make a delivery address: without a street, number,
        // complement, district or city the block is skipped, and the state is printed only next to
        // a city.
        if (a(e.xLgr).empty() && a(e.nro).empty() && a(e.xCpl).empty() && a(e.xBairro).empty() &&
            a(e.xMun).empty())
            return;
        std::string t = "ENDEREÇO DE ENTREGA: " + a(e.xLgr);
        if (!a(e.nro).empty())
            t += ", " + a(e.nro);
        if (!a(e.xCpl).empty())
            t += " " + a(e.xCpl);
        if (!a(e.xBairro).empty())
            t += " " + a(e.xBairro);
        if (!a(e.xMun).empty())
            t += " " + a(e.xMun) + "-" + e.UF;
        b_.Espaco(1);
        b_.Texto(Q(t), Fonte(6.5));
    }

    void ObservacoesContribuinte(const sat::TCFe &cfe, bool resumido) {
        const double lei = cfe.Total.vCFeLei12741.ToDouble();
        // The block, with its rule and heading, appears only if there is a taxpayer's note or a
        // tax amount to show; the amount needs both the option and a value above zero.
        if (cfe.InfAdic.infCpl.empty() && !(r_.ImprimeMsgOlhoNoImposto && lei > 0))
            return;
        b_.Linha();
        b_.Texto(QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE"), Fonte(7, true));
        if (!cfe.InfAdic.infCpl.empty()) {
            QString t = Q(cfe.InfAdic.infCpl);
            t.replace(';', '\n');
            b_.Texto(t, Fonte(6.5));
        }
        if (r_.ImprimeMsgOlhoNoImposto && lei > 0) {
            b_.Par(QStringLiteral("Valor aproximado dos Tributos deste Cupom"), Valor(lei), Fonte(6.5));
            b_.Texto(QStringLiteral("(Conforme Lei Fed. 12.741/2012)"), Fonte(6.5));
            // The short receipt prints no items, so the asterisk would refer to nothing.
            if (!resumido)
                b_.Texto(QStringLiteral("* Valor Aproximado dos Tributos dos Itens"), Fonte(6.5));
        }
    }

    void SatEDataHora(int nserie, base::TDateTime dEmi, base::TDateTime hEmi) {
        const double metade = std::floor(b_.largura() / 2);
        const QFont f = Fonte(7, true);
        // Number on the left half and date on the right half, both starting at the same y; the
        // roll advances once, by the taller of the two.
        const double h1 = b_.Texto(QStringLiteral("SAT N°: ") + NumeroSerie(nserie), f, Alinha::Esquerda, 0,
                                   b_.largura() / 2, false);
        const double h2 =
            b_.Texto(DataHora(dEmi, hEmi), f, Alinha::Direita, metade, b_.largura() - metade, false);
        b_.y += std::max(h1, h2);
    }

    void Chave(const std::string &id) {
        b_.Espaco(1);
        b_.Texto(ChaveAgrupada(id), Fonte(7, false, true), Alinha::Centro);
        b_.Espaco(1);
        // The key is split into two bar codes of 22 digits, which keeps the bars wide enough for a
        // narrow roll. A 44-digit key gives digits 0 to 21 and 22 to 43; a shorter one loses the
        // half it cannot fill instead of making substr throw.
        for (size_t parte : {size_t(0), size_t(22)}) {
            const std::string digitos = id.size() >= parte + 22 ? id.substr(parte, 22) : std::string();
            if (digitos.empty())
                continue;
            // Inset 2 mm on each side and drawn crisp, without keeping the proportions: the bars
            // may stretch to the full width, since a bar code is read by its relative widths. The
            // 9 mm advance leaves 1 mm under the 8 mm of bars.
            b_.Imagem(rpt::Code128Image(Q(digitos)), QRectF(2, b_.y, b_.largura() - 4, 8), true, false);
            b_.y += 9;
        }
    }

    // Builds the QR code's content from the key, the moment of issue, the total, the consumer's
    // document and the signature held in `ide`. The signature belongs to one document, so id, ide
    // and value must come from the same one: the sale's or the cancellation's.
    std::string QRDe(const std::string &id, const sat::TIdeCFe &ide, double valor,
                     const std::string &doc) const {
        return sat::TFscSATExtratoClass::CalcularConteudoQRCode(
            id, sat::ParteData(ide.dEmi()) + sat::ParteHora(ide.hEmi()), valor, base::Aparar(doc),
            ide.assinaturaQRCODE);
    }

    // The QR code; beside it (side layout) the approximate-tax note, the app message, the consumer and
    // the SAT number with the date and time (the cancellation's own QR code: only the number and time).
    void QRCode(const std::string &conteudo, const sat::TCFe *cfe, bool venda, int nserie,
                base::TDateTime dEmi, base::TDateTime hEmi) {
        QImage qr;
        DesenharQRCodeBitmap(conteudo, qr, qrUTF8BOM);
        b_.Espaco(1);
        const double topo = b_.y;
        if (!r_.ImprimeQRCodeLateral) {
            // Centred and at most 38 mm wide; on a 76 mm layout it starts at x = 19. A narrower
            // roll shrinks it to its full width.
            const double lado = std::min(38.0, b_.largura());
            b_.Imagem(qr, QRectF((b_.largura() - lado) / 2, topo, lado, lado), true);
            b_.y = topo + lado + 1;
            if (venda)
                MensagemApp();
            return;
        }
        // The code takes the left half less 1 mm, which is the gap to the panel: on 76 mm it is 37
        // mm wide and the texts start at 38. As y is still at the top, the texts run down beside
        // the code.
        const double lado = b_.largura() / 2 - 1;
        b_.Imagem(qr, QRectF(0, topo, lado, lado), true);
        const double x = b_.largura() / 2, w = b_.largura() - x;
        if (cfe && venda) {
            if (!resumido_)
                b_.Texto(QStringLiteral("* Valor Aproximado dos Tributos dos Itens"), Fonte(5.5),
                         Alinha::Esquerda, x, w);
            b_.Texto(Q(r_.MsgAppQRCode), Fonte(5.5), Alinha::Esquerda, x, w);
        }
        if (cfe) {
            const std::string doc = base::Aparar(cfe->Dest.CNPJCPF);
            QString consumidor;
            if (!doc.empty())
                consumidor =
                    Q(base::FormatarDocumentoCPFouCNPJ(doc)) +
                    (cfe->Dest.xNome.empty() ? QString() : QStringLiteral(" - ") + Q(cfe->Dest.xNome));
            else if (!cfe->Dest.xNome.empty())
                consumidor = Q(cfe->Dest.xNome);
            else if (r_.ImprimeCPFNaoInformado)
                consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
            if (!consumidor.isEmpty()) {
                b_.Texto(QStringLiteral("Consumidor"), Fonte(6, true), Alinha::Esquerda, x, w);
                b_.Texto(consumidor, Fonte(6), Alinha::Esquerda, x, w);
            }
        }
        b_.Texto(QStringLiteral("N° Série SAT ") + NumeroSerie(nserie), Fonte(6, true), Alinha::Esquerda, x,
                 w);
        b_.Texto(DataHora(dEmi, hEmi), Fonte(6), Alinha::Esquerda, x, w);
        // Continues below whichever is longer, the panel or the code, so a long panel is not
        // overprinted.
        b_.y = std::max(b_.y, topo + lado) + 1;
    }

    void MensagemApp() {
        if (!r_.MsgAppQRCode.empty())
            b_.Texto(Q(r_.MsgAppQRCode), Fonte(6), Alinha::Centro);
    }

    void Rodape() {
        b_.Espaco(1);
        if (!r_.Sistema.empty())
            b_.Texto(Q(r_.Sistema), Fonte(6), Alinha::Centro);
        if (!r_.Site.empty())
            b_.Texto(Q(r_.Site), Fonte(6), Alinha::Centro);
        // Blank paper after the last line, given in screen pixels: 38 becomes about 10 mm.
        b_.Espaco(r_.EspacoFinal / kPixelsPorMm);
    }
};

} // namespace

int TFscSATExtratoReportClass::LarguraPapelMm(int pixels) {
    return static_cast<int>(std::lround(pixels / kPixelsPorMm));
}

QFont DiminuirFonteSeNecessario(const QString &texto, QFont fonte, double largura, int TamanhoMinimo) {
    const int minimo = std::max(1, TamanhoMinimo);
    // Whole points, the inverse of the ten units per point in Fonte(). A fractional size is cut
    // down here, so 6.5 counts as 6 and its first step goes to 5; a font that already fits is
    // returned untouched.
    int pontos = std::max(1, fonte.pixelSize() / 10);
    // With 8 points and a minimum of 6, the sizes 8 and 7 are measured, and 6 is accepted even if
    // the text is still too wide; Texto() then wraps it.
    while (pontos > minimo && LarguraTexto(texto, fonte) > largura) {
        --pontos;
        fonte.setPixelSize(pontos * 10);
    }
    return fonte;
}

void TFscSATExtratoFortes::Montar() {
    const sat::TCFe *cfe = CFe();
    if (!cfe)
        throw sat::EFscSATErro("Nenhum CFe carregado na memória");
    const bool cancelamento = LayOut() == sat::lCancelamento;
    FTitulo = std::string(cancelamento ? "CFeCan" : "CFe") + "-";
    std::string chave = base::FormatarChaveAcesso(cancelamento ? CFeCanc()->infCFe.ID : cfe->infCFe.ID);
    // The title also serves as the default file name in Saida(), so the blanks between the groups
    // of the key become underscores.
    std::replace(chave.begin(), chave.end(), ' ', '_');
    FTitulo += chave;

    rpt::PreparedPage pg;
    pg.width = LarguraPapelMm(LarguraBobina);
    pg.marginLeft = MargemEsquerda;
    pg.marginRight = MargemDireita;
    pg.marginTop = MargemSuperior;
    pg.marginBottom = MargemInferior;
    // The layout sees only the printable width: with the defaults, 302 pixels give 80 mm of paper,
    // less 2 mm on each side, 76 mm. Changing a margin moves every column.
    Bobina b(pg.width - pg.marginLeft - pg.marginRight);
    Leiaute l(*this, b);
    if (cancelamento)
        l.Cancelamento(*cfe, *CFeCanc());
    else
        l.Venda(*cfe, LayOut() == sat::lResumido);
    pg.items = std::move(b.itens);
    // The height reached after the footer and its final space; on the continuous roll this is what
    // the page's length follows.
    pg.contentHeight = b.y;
    pg.endless = FormularioContinuo;
    // A sheet of paper when not on a roll: as tall as an A4 page.
    pg.fixedHeight = FormularioContinuo ? 0 : 297;
    // The report holds one page, the latest receipt: a second call replaces it and does not
    // append.
    FPaginas.clear();
    FPaginas.pages().push_back(std::move(pg));
}

void TFscSATExtratoFortes::Saida() {
    // Without a filter the receipt goes to the preview or the printer, and no export path is
    // recorded. Both routes get the same options, and the preview runs as a modal dialog, so this
    // call returns once it is closed.
    if (Filtro == sat::fiNenhum) {
        rpt::PrintOptions o;
        o.printer = Q(Impressora);
        // Zero or a negative number of copies still prints one.
        o.copies = NumCopias() > 0 ? NumCopias() : 1;
        o.showDialog = MostraSetup;
        o.documentName = Q(FTitulo);
        o.outputFile = Q(ArquivoImpressao);
        if (MostraPreview) {
            rpt::PreviewOptions p;
            p.print = o;
            p.pdf.title = Q(FTitulo);
            p.pdf.author = p.pdf.creator = Q(Sistema);
            rpt::ReportPreview janela(FPaginas, p);
            janela.exec();
        } else {
            FPaginas.print(o);
        }
        return;
    }
    const bool pdf = Filtro == sat::fiPDF;
    // The caller's document name wins; the title with the key is the fallback.
    std::string nome = NomeDocumento().empty() ? FTitulo : NomeDocumento();
    QFileInfo info(Q(nome));
    // An absolute name is used as it stands; a relative one goes under the SAT folder. PathPDF()
    // is joined to "SAT" as plain text, so the separator has to come from PathPDF() itself.
    QString arquivo = info.isAbsolute() ? info.filePath() : QDir(Q(PathPDF() + "SAT")).filePath(Q(nome));
    QFileInfo destino(arquivo);
    // Creates the missing folders on the way, since the export writes straight to the final path.
    QDir().mkpath(destino.absolutePath());
    // The extension is the filter's, whatever the name had.
    const QString semExtensao = destino.suffix().isEmpty() || destino.fileName() == Q(FTitulo)
                                    ? destino.absoluteFilePath()
                                    : destino.absolutePath() + "/" + destino.completeBaseName();
    arquivo = semExtensao + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".html"));
    if (pdf) {
        rpt::PdfOptions o;
        o.title = Q(FTitulo);
        o.author = o.creator = Q(Sistema);
        FPaginas.exportPdf(arquivo, o);
    } else {
        FPaginas.exportHtml(arquivo, Q(FTitulo));
    }
    // Records the final path, extension included, for the caller; this happens for HTML as well as
    // for PDF.
    ArquivoPDF(arquivo.toStdString());
}

void TFscSATExtratoFortes::Imprimir() {
    // Montar() throws when no CF-e is loaded, and then nothing is sent out.
    Montar();
    Saida();
}

} // namespace zv::printing
