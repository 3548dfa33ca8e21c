' Never runs: the plugin named in err_plugin.args does not exist.
Print "never"
