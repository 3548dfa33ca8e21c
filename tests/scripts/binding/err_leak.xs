Print "leaking"
LeakOne
