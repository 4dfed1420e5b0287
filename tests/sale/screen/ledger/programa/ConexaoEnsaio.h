// The harness's own connection to the back office, told from the till's: part of livro_caixa.cpp, included
// before the checks. The checks read the back office through a connection of the harness (Retaguarda());
// the server may end it (hundreds of kills leave it aborted connections to clear, a shared machine may
// stall it). A check that loses it opens it again and runs once more; lost twice, the run ends as the
// harness's own failure ("falha do ensaio"), not as a violation of the till.

inline constexpr const char *kFalhaEnsaio = "conexão do ensaio com a retaguarda";

bool ConexaoDoEnsaioPerdida(const std::string &erro) {
    for (const char *t :
         {"Lost connection", "server has gone away", "Can't connect", "MySQL server has gone"})
        if (erro.find(t) != std::string::npos)
            return true;
    return false;
}

template <typename Invariante> Resultado ChecarDeNovo(Caixa &c, Invariante inv) {
    std::string erro;
    try {
        if (Retaguarda(true))
            return inv(c);
        erro = "não reabriu";
    } catch (const std::exception &e) {
        erro = e.what();
        if (!ConexaoDoEnsaioPerdida(erro))
            return Violacao{"verificação", "exceção", erro};
    }
    return Violacao{kFalhaEnsaio, "perdida duas vezes", erro};
}
