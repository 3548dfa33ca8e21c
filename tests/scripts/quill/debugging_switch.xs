' With --debug the plugin loads with ZVKDEBUG=1: Debugging starts on.
Print Debugging
Debugging = False
Print Debugging
