# Reads tools/stages.txt for the scripts that run its stages (sourced by tools/test.sh and
# tools/ahead.sh, from the project folder): in stage order `order`, and for each stage by name
# what it runs (`runs`), its Debian packages with the groups expanded (`uses`), what it checks
# (`about`), the presets it builds (`builds`, a preset stage's own first) and what it has made
# besides (`prepares`).
declare -A runs=() uses=() about=() group=() builds=() prepares=()
order=()
trim() {
  local text=${1#"${1%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  if [[ $line =~ ^@([a-z]+)\ =\ (.*)$ ]]; then
    group[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  if [[ $line =~ ^builds\ ([a-z0-9-]+)\ =\ (.*)$ ]]; then
    builds[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  if [[ $line =~ ^prepare\ ([a-z0-9-]+)\ =\ (.*)$ ]]; then
    prepares[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  IFS='|' read -r name command packages text <<< "$line"
  name=$(trim "$name")
  runs[$name]=$(trim "$command")
  expanded=()
  for package in $packages; do
    if [[ $package == @* ]]; then
      expanded+=(${group[${package#@}]})
    else
      expanded+=("$package")
    fi
  done
  uses[$name]=${expanded[*]}
  about[$name]=$(trim "$text")
  order+=("$name")
done < tools/stages.txt
for name in "${order[@]}"; do
  [[ ${runs[$name]} != preset\ * ]] || builds[$name]="${runs[$name]#preset } ${builds[$name]:-}"
done
unset line name command packages text expanded package

# Configures and builds one preset; built ahead, a second time finds nothing to do.
build_preset() {
  cmake --preset "$1" > /dev/null && cmake --build --preset "$1"
}

# The start time of a process, in clock ticks since boot, which tells it apart from a later
# process that gets its number; empty once it has gone.
started_at() {
  local stat
  read -r stat 2> /dev/null < "/proc/$1/stat" || return 0
  stat=${stat##*) }
  read -ra stat <<< "$stat"
  echo "${stat[19]}"
}
