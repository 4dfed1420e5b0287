/*
 * Builds a ReportTemplate from XML in one forward pass of a stream reader. `run` checks the root
 * element and version, then reads the page and the bands; each band reads its own objects, and
 * each object its attributes and then its text. The methods share the reader's position, so
 * attributes must be read before it moves off their start tag. The first problem found throws a
 * ReportError. Links between bands are checked last, because a band may name one that comes later.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportError.h"

#include <QXmlStreamReader>

namespace zv::platform::report {

// Leaves the parsed `content` as it is. Because the field is optional, an empty text set here
// still differs from no text set.
void ReportObject::setText(const QString &texto) {
    fixedText = texto;
}

namespace {

struct BandName {
    const char *nome;
    BandType tipo;
};
// A `tipo` must match one of these names exactly, case included, whereas findObject ignores case
// in object names.
constexpr BandName kTiposDeBanda[] = {
    {"titulo", BandType::Title},
    {"cabecalho-pagina", BandType::PageHeader},
    {"rodape-pagina", BandType::PageFooter},
    {"dados", BandType::MasterData},
    {"cabecalho", BandType::Header},
    {"rodape", BandType::Footer},
    {"filho", BandType::Child},
    {"sumario", BandType::Summary},
};

// Good for one run only, since reading uses up the stream.
class Leitor {
public:
    // A template so that QXmlStreamReader gets the source in its own type: a QString is already
    // decoded, while for bytes the reader works out the encoding itself.
    template <class Texto> Leitor(const Texto &xml, const QString &origem) : xml_(xml), origem_(origem) {}

    std::unique_ptr<ReportTemplate> run() {
        auto t = std::make_unique<ReportTemplate>();
        if (!xml_.readNextStartElement())
            falha(xml_.hasError() ? xml_.errorString() : QStringLiteral("documento vazio"));
        const QString raiz = xml_.name().toString();
        // Tested before the general root check, so that the operator is told to replace the file
        // instead of just seeing an unexpected element name.
        if (raiz == "TfrxReport")
            throw ReportError(
                QStringLiteral("O modelo de relatório \"%1\" está no formato do designer antigo "
                               "(TfrxReport) e não pode ser usado: substitua-o por um modelo "
                               "no formato do sistema.")
                    .arg(origem_)
                    .toStdString());
        if (raiz != "relatorio")
            falha(QStringLiteral("elemento raiz \"%1\", esperado \"relatorio\"").arg(raiz));
        const QString versao = xml_.attributes().value("versao").toString();
        // A missing `versao` reads as an empty string and is refused here too.
        if (versao != "1")
            throw ReportError(QStringLiteral("Modelo de relatório \"%1\": versão \"%2\" não suportada.")
                                  .arg(origem_, versao)
                                  .toStdString());
        while (xml_.readNextStartElement()) {
            const QString nome = xml_.name().toString();
            if (nome == "pagina") {
                lerPagina(t->page);
                // lerPagina reads only attributes, so the reader still stands on the start tag.
                // Without this skip the next readNextStartElement would stop at the end tag of
                // `pagina` and end the loop before the bands. lerBanda needs no skip, as it reads
                // through to its own end tag.
                xml_.skipCurrentElement();
            } else if (nome == "banda") {
                // Objects copy the page font while their band is read, so `pagina` must come
                // before the bands for its font to reach them.
                t->bands.push_back(lerBanda(t->page));
            } else {
                falha(QStringLiteral("elemento desconhecido \"%1\"").arg(nome));
            }
        }
        // The loop ends in the same way at the closing root tag and on malformed XML; only this
        // check tells them apart.
        if (xml_.hasError())
            falha(xml_.errorString());
        validar(*t);
        return t;
    }

private:
    // Being noreturn, it lets callers such as `sim` and `condicao` end on it without returning a
    // value. The line given is where the reader stands now, so for an error in an object's text it
    // is the line where the element ends.
    [[noreturn]] void falha(const QString &motivo) const {
        throw ReportError(QStringLiteral("Modelo de relatório \"%1\" inválido: %2 (linha %3).")
                              .arg(origem_, motivo)
                              .arg(xml_.lineNumber())
                              .toStdString());
    }

    // A missing attribute and an empty one both give an empty string; where the difference
    // matters, `tem` is asked first.
    QString attr(const char *nome) const { return xml_.attributes().value(QLatin1String(nome)).toString(); }
    bool tem(const char *nome) const { return xml_.attributes().hasAttribute(QLatin1String(nome)); }

    double numero(const char *nome, double padrao) const {
        if (!tem(nome))
            return padrao;
        QString s = attr(nome).trimmed();
        if (s.endsWith("mm"))
            s.chop(2);
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok || d < 0)
            falha(QStringLiteral("valor \"%1\" inválido em \"%2\"").arg(attr(nome), QLatin1String(nome)));
        return d;
    }
    // Case and outer spaces are ignored, so " Sim " is true. An unknown word is an error instead
    // of quietly becoming the default.
    bool sim(const char *nome, bool padrao) const {
        if (!tem(nome))
            return padrao;
        const QString s = attr(nome).trimmed().toLower();
        if (s == "sim" || s == "s" || s == "true" || s == "1")
            return true;
        if (s == "nao" || s == "não" || s == "n" || s == "false" || s == "0")
            return false;
        falha(QStringLiteral("valor \"%1\" inválido em \"%2\"").arg(attr(nome), QLatin1String(nome)));
    }

    // The values already in `f` are the defaults, which is how fonts are inherited: with a bold 8
    // point page font, an object with only negrito="nao" gets 8 points, not bold.
    void lerFonte(FontSpec &f) const {
        if (tem("fonte"))
            f.family = attr("fonte");
        f.size = numero("tamanho", f.size);
        f.bold = sim("negrito", f.bold);
        f.italic = sim("italico", f.italic);
        f.underline = sim("sublinhado", f.underline);
    }

    void lerPagina(PageSpec &p) {
        p.width = numero("largura", p.width);
        // Only the exact word "auto" selects the endless roll; "Auto" would go to `numero` and
        // fail as an invalid number.
        if (attr("altura").trimmed() == "auto")
            p.height = 0;
        else
            p.height = numero("altura", p.height);
        p.marginLeft = numero("margem-esquerda", p.marginLeft);
        p.marginRight = numero("margem-direita", p.marginRight);
        p.marginTop = numero("margem-superior", p.marginTop);
        p.marginBottom = numero("margem-inferior", p.marginBottom);
        lerFonte(p.font);
        // Some width must be left to print on: 80 mm with two margins of 40 mm is refused.
        if (p.width <= p.marginLeft + p.marginRight)
            falha(QStringLiteral("largura da página menor que as margens"));
    }

    // No value means no condition. Parsing while loading reports a bad expression at once, with
    // the object's name and line added to the parser's message.
    std::optional<Expression> condicao(const QString &dono) const {
        if (!tem("visivel"))
            return std::nullopt;
        try {
            return Expression::parse(attr("visivel"));
        } catch (const ReportError &e) {
            falha(QStringLiteral("objeto \"%1\": %2").arg(dono, QString::fromStdString(e.what())));
        }
    }

    // Missing measures become 0. With "auto" the height stays 0 and only the flag is set.
    void lerGeometria(ReportObject &o) const {
        o.x = numero("x", 0);
        o.y = numero("y", 0);
        o.width = numero("largura", 0);
        if (attr("altura").trimmed() == "auto")
            o.autoHeight = true;
        else
            o.height = numero("altura", 0);
        o.stretch = sim("cresce", false);
    }

    std::unique_ptr<ReportObject> lerBanda(const PageSpec &pagina) {
        const QString nome = attr("nome");
        auto b = std::make_unique<ReportObject>(ObjectKind::Band, nome);
        const QString tipo = attr("tipo");
        bool achou = false;
        for (const auto &t : kTiposDeBanda)
            if (tipo == QLatin1String(t.nome)) {
                b->bandType = t.tipo;
                achou = true;
            }
        if (!achou)
            falha(QStringLiteral("banda \"%1\" com tipo \"%2\" desconhecido").arg(nome, tipo));
        if (attr("altura").trimmed() == "auto")
            b->autoHeight = true;
        else
            b->height = numero("altura", 0);
        b->dataset = attr("dataset");
        b->parent = attr("pai");
        b->dataBand = attr("dados");
        b->repeatOnNewPage = sim("repetir", false);
        b->visibleIf = condicao(nome);
        // Each type must carry the link it depends on. Only its presence is checked here;
        // `validar` later checks that the band named in `pai` or `dados` exists.
        if (b->bandType == BandType::MasterData && b->dataset.isEmpty())
            falha(QStringLiteral("banda de dados \"%1\" sem dataset").arg(nome));
        if (b->bandType == BandType::Child && b->parent.isEmpty())
            falha(QStringLiteral("banda filha \"%1\" sem banda \"pai\"").arg(nome));
        if ((b->bandType == BandType::Header || b->bandType == BandType::Footer) && b->dataBand.isEmpty())
            falha(QStringLiteral("banda \"%1\" sem banda de \"dados\"").arg(nome));
        // lerObjeto leaves the reader on the object's end tag, so each call finds the next
        // sibling, or returns false at the end tag of `banda`.
        while (xml_.readNextStartElement())
            b->objects.push_back(lerObjeto(pagina));
        return b;
    }

    // Reads every attribute whatever the kind, so one without meaning for the kind is stored, yet
    // must still be valid. All of them come before readElementText, which moves the reader off the
    // start tag and so loses them.
    std::unique_ptr<ReportObject> lerObjeto(const PageSpec &pagina) {
        const QString el = xml_.name().toString();
        const QString nome = attr("nome");
        ObjectKind kind;
        if (el == "texto")
            kind = ObjectKind::Text;
        else if (el == "imagem")
            kind = ObjectKind::Picture;
        else if (el == "codigo-qr")
            kind = ObjectKind::QrCode;
        else if (el == "codigo-barras")
            kind = ObjectKind::Barcode;
        else if (el == "linha")
            kind = ObjectKind::Line;
        else if (el == "retangulo")
            kind = ObjectKind::Rectangle;
        else
            falha(QStringLiteral("objeto desconhecido \"%1\"").arg(el));
        auto o = std::make_unique<ReportObject>(kind, nome);
        lerGeometria(*o);
        o->visibleIf = condicao(nome);
        // Starts from a copy of the page font, so lerFonte changes only what the object states.
        o->font = pagina.font;
        lerFonte(o->font);
        o->format = attr("formato");
        o->wordWrap = sim("quebra", true);
        o->boldTags = sim("html", false);
        o->padding = numero("recuo", 0);
        o->lineWidth = numero("espessura", 0.2);
        // One `espessura` sets both the line thickness and the frame thickness.
        o->frame.width = o->lineWidth;
        o->dataField = attr("campo");
        o->file = attr("arquivo");
        o->qrBorder = static_cast<int>(numero("borda", 1));
        // Lowered so that "EAN13" and "ean13" mean the same.
        o->barcodeType = attr("tipo").toLower();
        // Codes are crisp unless the template says otherwise. The value is kept here and applied
        // at the end through setImage.
        const bool nitida = sim("nitida", kind == ObjectKind::QrCode || kind == ObjectKind::Barcode);
        if (tem("cor")) {
            o->color = QColor(attr("cor"));
            if (!o->color.isValid())
                falha(QStringLiteral("cor \"%1\" inválida").arg(attr("cor")));
        }
        // A missing attribute keeps the field's default and the default's own name is accepted;
        // other words are errors. `vertical` and `ajuste` below work the same way.
        const QString al = attr("alinhamento");
        if (al == "centro")
            o->hAlign = HAlign::Center;
        else if (al == "direita")
            o->hAlign = HAlign::Right;
        else if (!al.isEmpty() && al != "esquerda")
            falha(QStringLiteral("alinhamento \"%1\" desconhecido").arg(al));
        const QString va = attr("vertical");
        if (va == "meio")
            o->vAlign = VAlign::Middle;
        else if (va == "base")
            o->vAlign = VAlign::Bottom;
        else if (!va.isEmpty() && va != "topo")
            falha(QStringLiteral("alinhamento vertical \"%1\" desconhecido").arg(va));
        const QString aj = attr("ajuste");
        if (aj == "esticar")
            o->fit = PictureFit::Stretch;
        else if (aj == "centro")
            o->fit = PictureFit::Center;
        else if (!aj.isEmpty() && aj != "proporcional")
            falha(QStringLiteral("ajuste \"%1\" desconhecido").arg(aj));
        // Sides add up: "esquerda, topo" sets two, and spaces or empty parts between commas do no
        // harm. A missing attribute gives no parts and so no frame.
        for (const QString &lado : attr("moldura").split(',', Qt::SkipEmptyParts)) {
            const QString l = lado.trimmed();
            if (l == "todas")
                o->frame.left = o->frame.right = o->frame.top = o->frame.bottom = true;
            else if (l == "esquerda")
                o->frame.left = true;
            else if (l == "direita")
                o->frame.right = true;
            else if (l == "topo")
                o->frame.top = true;
            else if (l == "base")
                o->frame.bottom = true;
            else
                falha(QStringLiteral("moldura \"%1\" desconhecida").arg(l));
        }
        // A nested element counts as an error here. On success the reader stands on this object's
        // end tag, as the loop in lerBanda needs.
        const QString texto = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            falha(xml_.errorString());
        try {
            o->content = TextTemplate::parse(texto);
        } catch (const ReportError &e) {
            falha(QStringLiteral("objeto \"%1\": %2").arg(nome, QString::fromStdString(e.what())));
        }
        if (nitida)
            o->setImage(QImage(), true);
        return o;
    }

    void validar(const ReportTemplate &t) const {
        for (const auto &b : t.bands) {
            // A child is tied by `pai`, any other band by `dados`. An optional `dados` on, say, a
            // title is checked too when given.
            const QString &alvo = b->bandType == BandType::Child ? b->parent : b->dataBand;
            if (alvo.isEmpty())
                continue;
            const ReportObject *o = t.findObject(alvo);
            if (!o || o->kind() != ObjectKind::Band)
                throw ReportError(QStringLiteral("Modelo de relatório \"%1\" inválido: a banda \"%2\" "
                                                 "refere-se à banda \"%3\", que não existe.")
                                      .arg(origem_, b->name(), alvo)
                                      .toStdString());
        }
    }

    QXmlStreamReader xml_;
    QString origem_;
};

} // namespace

std::unique_ptr<ReportTemplate> ReportTemplate::parse(const QString &xml, const QString &origem) {
    return Leitor(xml, origem).run();
}

std::unique_ptr<ReportTemplate> ReportTemplate::parse(const QByteArray &xml, const QString &origem) {
    return Leitor(xml, origem).run();
}

// Bands and objects share one set of names, searched in template order with each band before its
// own objects; the first match wins. The pointer stays owned by the template and must not outlive
// it. Unnamed objects cannot be found, as an empty name returns null.
ReportObject *ReportTemplate::findObject(const QString &name) const {
    if (name.isEmpty())
        return nullptr;
    for (const auto &b : bands) {
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
        for (const auto &o : b->objects)
            if (o->name().compare(name, Qt::CaseInsensitive) == 0)
                return o.get();
    }
    return nullptr;
}

} // namespace zv::platform::report
