#include "backoffice/ComprovanteMovimento.h"

#include "platform/report/Report.h"

#include <string_view>

namespace zv::backoffice {

// The layouts, compiled into the library from Sangria.fr3 and impSuprimento.fr3.
std::string_view ModeloSangria();
std::string_view ModeloSuprimento();

void PrepararComprovante(platform::report::Report &r, TipoMovimento tipo, const DadosComprovante &d) {
    const bool sangria = tipo == TipoMovimento::Sangria;
    const std::string_view modelo = sangria ? ModeloSangria() : ModeloSuprimento();
    r.loadFromText(QString::fromUtf8(modelo.data(), static_cast<qsizetype>(modelo.size())),
                   sangria ? QStringLiteral("Sangria") : QStringLiteral("impSuprimento"));
    const auto var = [&](const char *nome, const std::string &valor) {
        r.setVariable(QString::fromLatin1(nome), QString::fromStdString(valor));
    };
    var("Data", d.Data);
    var("Hora", d.Hora);
    var("Caixa", d.Caixa);
    var("Operador", d.Operador);
    var("Retirada", d.Retirada);
    var("Valor", d.Valor);
    r.prepare();
}

DestinoComprovante ImpressoraPadrao() {
    return [](const platform::report::Report &r) {
        platform::report::PrintOptions opcoes;
        opcoes.showDialog = false;
        r.print(opcoes);
    };
}

} // namespace zv::backoffice
