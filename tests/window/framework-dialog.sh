# Source before wd_start in checks that drive the framework's own file dialog: where zenity or
# kdialog is installed the framework would run that instead. It looks for them with "which", so a
# "which" first on PATH that finds neither keeps the framework's dialog (native-dialogs.test.sh
# covers those two programs).
use_framework_dialog() {
    local dir="$BORVANE_SCRATCH/bin-framework-dialog" real
    real=$(command -v which)
    mkdir -p "$dir"
    cat >"$dir/which" <<EOF2
#!/bin/sh
case "\$1" in zenity | kdialog) exit 1 ;; esac
exec "$real" "\$@"
EOF2
    chmod +x "$dir/which"
    export PATH="$dir:$PATH"
}
use_framework_dialog
