#!/usr/bin/env python3
# Usage: python3 scripts/gerar-modelos-danfce.py resources   (rewrites the DANFC-e and receipt templates)
# Auto-height texts of a band are stacked: each sits at the sum of the gaps above it and is pushed
# down by the measured height of every text above it.
# Generates the DANFC-e templates (80 mm and 58 mm rolls) in the report layer's XML format.
import sys
from xml.sax.saxutils import escape

def q(s):
    return escape(s, {'"': '&quot;'})

def txt(nome, x, y, w, h, conteudo, **kw):
    attrs = f'nome="{nome}" x="{x:g}" y="{y:g}" largura="{w:g}" altura="{h}"'
    for k, v in kw.items():
        attrs += f' {k.replace("_", "-")}="{q(str(v))}"'
    return f'    <texto {attrs}>{escape(conteudo)}</texto>'

def banda(nome, tipo, corpo, altura="auto", **kw):
    attrs = f'nome="{nome}" tipo="{tipo}" altura="{altura}"'
    for k, v in kw.items():
        attrs += f' {k}="{q(str(v))}"'
    return f'  <banda {attrs}>\n' + "\n".join(corpo) + '\n  </banda>'

def linha(nome, y, W):
    return f'    <linha nome="{nome}" x="0" y="{y:g}" largura="{W:g}" altura="0" espessura="0.15"/>'

def gerar(largura, W, margem, tipo, reduzida=False):
    f = 7 if W > 60 else 6      # body font size
    hl = 3.2 if W > 60 else 2.8 # one line, mm
    grande = W > 60
    b = []
    # Logo: the whole band is hidden when there is none.
    b.append(banda("ReportTitle1", "titulo", [
        f'    <imagem nome="ImgLogo" x="{W/2-15:g}" y="0" largura="30" altura="14" campo="Parametros.LogoCarregado"/>'],
        altura="15"))
    emit = [
        txt("Emitente_XNome", 0, 0, W, "auto", "[Emitente.XNome]", alinhamento="centro", negrito="sim", tamanho=f + 1),
        txt("Emitente_CNPJ", 0, 0.3, W, "auto", "CNPJ: [Emitente.CNPJ]   IE: [Emitente.IE]", alinhamento="centro"),
        txt("Emitente_Endereco", 0, 0.6, W, "auto", "[Emitente.DADOS_ENDERECO]", alinhamento="centro", tamanho=f - 1),
    ]
    if tipo == "comprovante":
        emit.append(txt("TituloDocumento", 0, 1.6, W, "auto", "COMPROVANTE DE VENDA", alinhamento="centro",
                        negrito="sim"))
        emit.append(txt("NaoFiscal", 0, 1.7, W, "auto", "NÃO É DOCUMENTO FISCAL", alinhamento="centro",
                        negrito="sim"))
    else:
        emit.append(txt("TituloDocumento", 0, 1.6, W, "auto",
                        "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", alinhamento="centro", negrito="sim"))
    emit.append(linha("LinhaEmitente", 2.4, W))
    b.append(banda("Emitente", "titulo", emit))
    if tipo != "comprovante":
        b.append(banda("ChildContingenciaCabecalho", "filho", [
            txt("ContingenciaCabecalho", 0, 0.5, W, "auto", "EMITIDA EM CONTINGÊNCIA", alinhamento="centro", negrito="sim")],
            pai="Emitente"))

    # Items.
    cod = 12 if grande else 9
    b.append(banda("CabecalhoItens", "cabecalho", [
        txt("CabCodigo", 0, 0.5, cod, hl, "CÓDIGO" if grande else "CÓD.", negrito="sim", quebra="nao"),
        txt("CabDescricao", cod, 0.5, W - cod, hl, "DESCRIÇÃO", negrito="sim", quebra="nao"),
        txt("CabQtde", 0, hl + 0.5, W * 0.6, hl, "QTDE UN x VL UNIT R$" if grande else "QTDE UN x VL UNIT",
            negrito="sim", alinhamento="direita", quebra="nao"),
        txt("CabTotal", W * 0.6, hl + 0.5, W * 0.4, hl, "VL TOTAL R$" if grande else "TOTAL R$", negrito="sim",
            alinhamento="direita", quebra="nao"),
        linha("LinhaCabItens", 2 * hl + 1, W)], dados="ItensUmaLinha" if reduzida else "Itens"))
    if tipo == "posto":
        qtde = "Qtde [DadosProdutos.Quantidade] [DadosProdutos.Unidade] x [DadosProdutos.ValorUnitario]"
    else:
        qtde = "[DadosProdutos.Quantidade] [DadosProdutos.Unidade] x [DadosProdutos.ValorUnitario]"
    if not reduzida:
      b.append(banda("Itens", "dados", [
        txt("Itens_CProd", 0, 0, cod, hl, "[DadosProdutos.CProd]", quebra="nao"),
        txt("Itens_Descricao", cod, 0, W - cod, hl, "[DadosProdutos.DescricaoProduto]", cresce="sim"),
        txt("Itens_Quantidade", 0, hl, W * 0.7, hl, qtde, alinhamento="direita", quebra="nao"),
        txt("Itens_VProd", W * 0.7, hl, W * 0.3, hl, "[DadosProdutos.VProd]", alinhamento="direita")],
        dataset="DadosProdutos", visivel="Parametros.ImprimeEm1Linha <> 'S'"))
    b.append(banda("ItensUmaLinha", "dados", [
        txt("Itens1_CProd", 0, 0, cod, hl, "[DadosProdutos.CProd]", quebra="nao"),
        txt("Itens1_Descricao", cod, 0, W - cod - 30, hl,
            f"[Copy(DadosProdutos.XProd, 1, {int((W - cod - 30) / 1.45)})]", quebra="nao"),
        txt("Itens1_Quantidade", W - 30, 0, 13, hl, "[DadosProdutos.Quantidade]", alinhamento="direita", quebra="nao"),
        txt("Itens1_VProd", W - 17, 0, 17, hl, "[DadosProdutos.VProd]", alinhamento="direita", quebra="nao")]
        if grande else [
        txt("Itens1_CProd", 0, 0, cod, hl, "[DadosProdutos.CProd]", quebra="nao"),
        txt("Itens1_Descricao", cod, 0, W - cod - 15, hl,
            f"[Copy(DadosProdutos.XProd, 1, {int((W - cod - 15) / 1.3)})]", quebra="nao"),
        txt("Itens1_VProd", W - 15, 0, 15, hl, "[DadosProdutos.VProd]", alinhamento="direita", quebra="nao")],
        dataset="DadosProdutos", **({} if reduzida else {"visivel": "Parametros.ImprimeEm1Linha = 'S'"})))
    for pai in (("ItensUmaLinha",) if reduzida else ("Itens", "ItensUmaLinha")):
        b.append(banda(f"ChildDesconto{pai}", "filho", [
            txt(f"Desconto{pai}", 0, 0, W * 0.7, hl, "Desconto", alinhamento="direita"),
            txt(f"ValorDesconto{pai}", W * 0.7, 0, W * 0.3, hl, "-[DadosProdutos.ValorDescontos]", alinhamento="direita")],
            pai=pai, visivel="(Parametros.ImprimeDescAcrescItem = 1) and (DadosProdutos.ValorDescontos <> '0,00')"))
        b.append(banda(f"ChildAcrescimo{pai}", "filho", [
            txt(f"Acrescimo{pai}", 0, 0, W * 0.7, hl, "Acréscimo", alinhamento="direita"),
            txt(f"ValorAcrescimo{pai}", W * 0.7, 0, W * 0.3, hl, "+[DadosProdutos.ValorAcrescimos]", alinhamento="direita")],
            pai=pai, visivel="(Parametros.ImprimeDescAcrescItem = 1) and (DadosProdutos.ValorAcrescimos <> '0,00')"))

    # Totals (a band of their own: they print also when the items are left out).
    def par(nome, y, rotulo, valor, **kw):
        return [txt(nome, 0, y, W * 0.65, hl, rotulo, quebra="nao", **kw),
                txt(nome + "Valor", W * 0.65, y, W * 0.35, hl, valor, alinhamento="direita", formato=",0.00",
                    quebra="nao", **kw)]
    b.append(banda("Totais", "dados",
                   [linha("LinhaTotais", 0.3, W),
                    txt("QtdeItens", 0, 0.8, W * 0.65, hl, "QTD. TOTAL DE ITENS"),
                    txt("QtdeItensValor", W * 0.65, 0.8, W * 0.35, hl, "[Parametros.QtdeItens]", alinhamento="direita")]
                   + par("ValorTotal", 0.8 + hl, "VALOR TOTAL R$", "[CalculoImposto.VProd]"),
                   dataset="CalculoImposto"))
    b.append(banda("ChildTotaisDesconto", "filho", par("TotalDesconto", 0, "DESCONTO R$", "-[CalculoImposto.VDesc]"),
                   pai="Totais", visivel="CalculoImposto.VDesc > 0"))
    b.append(banda("ChildTotaisAcrescimo", "filho",
                   par("TotalAcrescimo", 0, "ACRÉSCIMOS R$",
                       "[CalculoImposto.VOutro + CalculoImposto.VFrete + CalculoImposto.VSeg]"),
                   pai="Totais", visivel="CalculoImposto.VOutro + CalculoImposto.VFrete + CalculoImposto.VSeg > 0"))
    b.append(banda("ChildTotaisAPagar", "filho",
                   par("ValorAPagar", 0, "VALOR A PAGAR R$", "[CalculoImposto.VNF]", negrito="sim", tamanho=f + 1),
                   pai="Totais"))

    # Payments, the change row included.
    b.append(banda("CabecalhoPagamento", "cabecalho", [
        txt("CabFormaPagamento", 0, 0.8, W * 0.6, hl, "FORMA DE PAGAMENTO" if grande else "PAGAMENTO", negrito="sim",
            quebra="nao"),
        txt("CabValorPago", W * 0.6, 0.8, W * 0.4, hl, "VALOR PAGO R$" if grande else "VALOR R$", negrito="sim",
            alinhamento="direita", quebra="nao")],
        dados="Pagamentos"))
    b.append(banda("Pagamentos", "dados", [
        txt("Pagamento_tPag", 0, 0, W * 0.65, hl, "[Pagamento.tPag]", cresce="sim"),
        txt("Pagamento_vPag", W * 0.65, 0, W * 0.35, hl, "[Pagamento.vPag]", alinhamento="direita", formato=",0.00")],
        dataset="Pagamento"))

    if tipo != "comprovante":
        b.append(banda("ValorTributos", "dados", [
            linha("LinhaTributos", 0.3, W),
            txt("Tributos", 0, 0.8, W, "auto",
                "Informação dos Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ "
                "[FormatFloat(',0.00', CalculoImposto.VTotTrib)] [CalculoImposto.VTribFonte]", tamanho=f - 1)],
            dataset="CalculoImposto"))
        b.append(banda("Consulta", "dados", [
            linha("LinhaConsulta", 0.3, W),
            txt("MensagemFiscal", 0, 1, W, "auto", "[Identificacao.MensagemFiscal]", alinhamento="centro", negrito="sim",
                tamanho=f - 1),
            txt("ConsulteChave", 0, 1.5, W, "auto", "Consulte pela Chave de Acesso em", alinhamento="centro",
                negrito="sim"),
            txt("URLConsulta", 0, 1.6, W, "auto", "[Identificacao.URL]", alinhamento="centro", tamanho=f - 1),
            txt("ChaveAcesso", 0, 1.7, W, "auto", "[Identificacao.Chave]", alinhamento="centro",
                fonte="DejaVu Sans Mono", tamanho=f - 1 if grande else f - 1)],
            dataset="Identificacao"))
        b.append(banda("ChildContingenciaIdentificacao", "filho", [
            txt("ContingenciaIdentificacao", 0, 0.5, W, "auto", "NFC-e emitida em contingência", alinhamento="centro",
                italico="sim")], pai="Consulta"))
    b.append(banda("Consumidor", "dados", [
        linha("LinhaConsumidor", 0.3, W),
        txt("ConsumidorTexto", 0, 1, W, "auto",
            "[IIF(Destinatario.Consumidor = '', 'CONSUMIDOR NÃO IDENTIFICADO', Destinatario.Consumidor)]",
            alinhamento="centro", negrito="sim")],
        dataset="Destinatario"))
    numero = "NFC-e nº [Identificacao.NNF] Série [Identificacao.Serie] [Identificacao.DEmi]"
    if tipo == "comprovante":
        numero = "Comprovante nº [Identificacao.NNF] Série [Identificacao.Serie] [Identificacao.DEmi]"
    ident = [
        linha("LinhaIdentificacao", 0.3, W),
        txt("NumeroNFCe", 0, 1, W, "auto", numero, alinhamento="centro", negrito="sim"),
        txt("ViaEstabelec", 0, 1.1, W, "auto", "[Parametros.DescricaoViaEstabelec]", alinhamento="centro")]
    if tipo != "comprovante":
        ident.append(txt("Memo25", 0, 1.4, W, "auto",
                         "[Parametros.Contingencia_Descricao] [Parametros.Contingencia_Valor]", alinhamento="centro"))
    b.append(banda("IdentificacaoNFCe", "dados", ident, dataset="Identificacao"))
    if tipo != "comprovante":
        qr = 32 if grande else 28
        b.append(banda("QrCode", "dados", [
            f'    <imagem nome="ImgQrCode" x="{(W-qr)/2:g}" y="1.5" largura="{qr}" altura="{qr}" nitida="sim"/>'],
            dataset="Identificacao", visivel="Parametros.QrCodeLateral <> 'S'"))
        lq = 26 if grande else 20
        b.append(banda("QrCodeLateral", "dados", [
            f'    <imagem nome="ImgQrCodeLateral" x="0" y="1.5" largura="{lq}" altura="{lq}" nitida="sim"/>',
            txt("QrLateralTexto", lq + 1, 2, W - lq - 1, "auto", "Consulta via leitor de QR Code", negrito="sim")],
            dataset="Identificacao", visivel="Parametros.QrCodeLateral = 'S'"))
    b.append(banda("InformacoesAdicionais1", "dados", [
        txt("InformacoesAdicionais", 0, 1, W, "auto", "[InformacoesAdicionais.OBS]", tamanho=f - 1),
        txt("MensagemSEFAZ", 0, 1.1, W, "auto", "[InformacoesAdicionais.MensagemSEFAZ]", tamanho=f - 1)],
        dataset="InformacoesAdicionais",
        visivel="(InformacoesAdicionais.LinhasOBS = 1) or (InformacoesAdicionais.MensagemSEFAZ <> '')"))
    b.append(banda("Rodape", "sumario", [
        linha("LinhaRodape", 0.3, W),
        txt("Sistema", 0, 1, W, "auto", "[Parametros.Sistema][Parametros.Usuario]", alinhamento="centro",
            tamanho=f - 1)]))

    cab = (f'<?xml version="1.0" encoding="UTF-8"?>\n<relatorio versao="1">\n'
           f'  <pagina largura="{largura}" altura="auto" margem-esquerda="{margem}" margem-direita="{margem}" '
           f'margem-superior="2" margem-inferior="4" fonte="DejaVu Sans" tamanho="{f}"/>\n')
    return cab + "\n".join(b) + "\n</relatorio>\n"

out = sys.argv[1]
arquivos = {
    "Schemas/DANFeNFCe.fr3": (80, 76, 2, "nfce"),
    "Report/DANFeNFCe.fr3": (80, 76, 2, "nfce"),
    "Report/DANFeNFCe 48mm.fr3": (58, 48, 5, "nfce"),
    "Report/DANFeComprovante.fr3": (80, 76, 2, "comprovante"),
    "Report/DANFeComprovante 48mm.fr3": (58, 48, 5, "comprovante"),
    "Report/DANFeNFCePosto.fr3": (80, 76, 2, "posto"),
    "Report/DANFeNFCe TM-T20.fr3": (80, 72, 4, "nfce"),
    "Report/DANFeComprovante TM-T20.fr3": (80, 72, 4, "comprovante"),
    "Report/DANFeNFCe EH.fr3": (80, 76, 2, "nfce"),
    "Report/DANFeComprovante EH.fr3": (80, 76, 2, "comprovante"),
    "Report/DANFeNFCe[Reduzida].fr3": (80, 76, 2, "nfce", True),
    "Report/DANFeComprovante[Reduzida].fr3": (80, 76, 2, "comprovante", True),
}
for nome, args in arquivos.items():
    open(f"{out}/{nome}", "w", encoding="utf-8").write(gerar(*args))
