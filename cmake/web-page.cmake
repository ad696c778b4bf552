# Puts the page's key table, the page's script and the compiled program into the page template:
# cmake -DTEMPLATE=page.html -DPAGE_KEYS_JS=page_keys.js -DPAGE_JS=page.js -DPROGRAM_JS=kalvo.js
#       -DOUTPUT=kalvo.html -P this.
file(READ ${TEMPLATE} page)
file(READ ${PAGE_KEYS_JS} page_keys_js)
file(READ ${PAGE_JS} page_js)
file(READ ${PROGRAM_JS} program_js)
# A script's text ends at the first "</script" in it, even inside a string.
string(REPLACE "</script" "<\\/script" page_js "${page_js}")
string(REPLACE "</script" "<\\/script" program_js "${program_js}")
string(REPLACE "@KALVO_PAGE_KEYS_JS@" "${page_keys_js}" page "${page}")
string(REPLACE "@KALVO_PAGE_JS@" "${page_js}" page "${page}")
string(REPLACE "@KALVO_PROGRAM_JS@" "${program_js}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
