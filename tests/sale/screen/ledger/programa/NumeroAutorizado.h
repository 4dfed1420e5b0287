// A number the authority authorised stays that note's: part of livro_caixa.cpp, included with the checks.
//
// The responder acting as the authority logs every request it read (the notes of an authorisation batch
// whole, each with its key and signature) and, as each reply goes out, the keys the reply tells the till
// are authorised ("entregou_100": an authorisation, a receipt query or a consultation answering 100). Once
// the till was told a note of a number is authorised, it never sends the authority another note of that
// number: not another key (a note issued again in its place, online or offline), nor the same key with
// another signature (the note rebuilt). The books may still come out right (a second key answered 539 and
// the authorised note taken from it), but the authority was handed a second document for one sale.

// The number a key names: issuer, model, series and number (not the kind, nor its code).
std::string NumeroDaChave(const std::string &chave) {
    return chave.substr(6, 28);
}

// The notes of one request's body: key and DigestValue, in order.
std::vector<std::pair<std::string, std::string>> NotasDoPedido(const std::string &corpo) {
    std::vector<std::pair<std::string, std::string>> notas;
    const std::string marca = "Id=\"NFe";
    for (size_t i = corpo.find(marca); i != std::string::npos;) {
        const std::string chave = corpo.substr(i + marca.size(), 44);
        const size_t proxima = corpo.find(marca, i + 1);
        std::string digest;
        const size_t d = corpo.find("DigestValue>", i);
        if (d != std::string::npos && d < proxima) {
            const size_t ini = d + 12, fim = corpo.find('<', ini);
            digest = corpo.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
        }
        if (chave.size() == 44 && chave.find_first_not_of("0123456789") == std::string::npos)
            notas.emplace_back(chave, digest);
        i = proxima;
    }
    return notas;
}

// 3. After the reply that told the till a number is authorised, no request carries another note of that
// number. The responder's log is read as it grows.
Resultado InvarianteNumeroAutorizado(Caixa &c) {
    if (!c.nfce)
        return std::nullopt;
    struct Entregue {
        std::string chave, digest;
        int resposta = 0; // the request whose reply told it
    };
    static std::map<std::string, Entregue> entregues;  // number -> the note the till was told authorised
    static std::map<std::string, std::string> digests; // key -> the signature it was last sent with
    static std::streamoff lido = 0;
    static Resultado achado;
    if (achado)
        return achado;
    std::ifstream f(qEnvironmentVariable("ZV_LIVRO_AUTORIZADAS").toStdString(), std::ios::binary);
    if (!f)
        return std::nullopt;
    f.seekg(0, std::ios::end);
    const std::streamoff fim = f.tellg();
    if (fim <= lido)
        return std::nullopt;
    std::string novo(static_cast<size_t>(fim - lido), '\0');
    f.seekg(lido);
    f.read(novo.data(), static_cast<std::streamsize>(novo.size()));
    const size_t ultimo = novo.rfind('\n');
    if (ultimo == std::string::npos)
        return std::nullopt;
    lido += static_cast<std::streamoff>(ultimo + 1);
    std::istringstream e(novo.substr(0, ultimo + 1));
    for (std::string l; std::getline(e, l);) {
        if (l.find("entregou_100") == std::string::npos && l.find("Id=\\\"NFe") == std::string::npos)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
        if (o.contains("entregou_100")) {
            const int pedido = o["fim_de"].toInt();
            for (const auto &k : o["entregou_100"].toArray()) {
                const std::string chave = k.toString().toStdString();
                if (!entregues.count(NumeroDaChave(chave)))
                    entregues[NumeroDaChave(chave)] = {chave, digests[chave], pedido};
            }
            continue;
        }
        const int pedido = o["inicio"].toInt();
        for (const auto &[chave, digest] : NotasDoPedido(o["corpo"].toString().toStdString())) {
            digests[chave] = digest;
            const auto a = entregues.find(NumeroDaChave(chave));
            if (a == entregues.end())
                continue;
            const std::string numero = std::to_string(std::stoll(chave.substr(25, 9)));
            const std::string autorizada = "nota " + a->second.chave + " de número " + numero +
                                           " dada como autorizada na resposta ao pedido " +
                                           std::to_string(a->second.resposta);
            if (chave != a->second.chave)
                achado = Violacao{"3 número autorizado", autorizada,
                                  "pedido " + std::to_string(pedido) + " enviou a nota " + chave};
            else if (!a->second.digest.empty() && digest != a->second.digest)
                achado = Violacao{
                    "3 número autorizado", autorizada + " (DigestValue " + a->second.digest + ")",
                    "pedido " + std::to_string(pedido) + " enviou-a de novo com o DigestValue " + digest};
            if (achado)
                return achado;
        }
    }
    return std::nullopt;
}
