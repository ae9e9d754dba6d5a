# korva_embed_screens(<target> <variable-name> <screen files...>)
# Embeds screen files in <target> as a function `korva::screens::<variable-name>()` that
# returns them as (file name, contents) pairs. Placeholder until the driver lands.
function(korva_embed_screens target name)
endfunction()
