# A single-node Slurm cluster of Debian's packages for tests and load runs. Sourced; `start_test_slurm WORK`
# starts munged, slurmctld and slurmd with a generated slurm.conf naming this host, on free ports and in
# folders of WORK, exports SLURM_CONF and appends the daemons' process ids to the array `daemons`, which the
# caller stops (`stop_test_slurm`). Needs root.
daemons=()

start_test_slurm() {
  local work=$1 python=/usr/bin/python3 host cpus
  free_port() { "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
  host=$(hostname -s)
  mkdir -p "$work/munge" "$work/slurm/state" "$work/slurm/spool"
  chmod 700 "$work/munge"
  dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
  chmod 600 "$work/munge/munge.key"
  munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed"
  for _ in $(seq 50); do [[ -s "$work/munge/munged.pid" ]] && break; sleep 0.1; done
  daemons+=("$(cat "$work/munge/munged.pid")")
  cpus=$(nproc)
  cat >"$work/slurm/slurm.conf" <<CONF
ClusterName=tessaloidtest
SlurmctldHost=$host
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
ReturnToService=2
MinJobAge=3600
NodeName=$host CPUs=$cpus RealMemory=4000 State=UNKNOWN
PartitionName=cohort Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$work/slurm/slurm.conf"
  slurmctld -f "$SLURM_CONF" -i
  for _ in $(seq 100); do [[ -s "$work/slurm/slurmctld.pid" ]] && break; sleep 0.1; done
  daemons+=("$(cat "$work/slurm/slurmctld.pid")")
  slurmd -f "$SLURM_CONF"
  for _ in $(seq 100); do [[ -s "$work/slurm/slurmd.pid" ]] && break; sleep 0.1; done
  daemons+=("$(cat "$work/slurm/slurmd.pid")")
  for _ in $(seq 150); do
    sinfo -h -o %T 2>/dev/null | grep -qE '^idle' && break
    sleep 0.2
  done
  sinfo -h -o "%P %D %T" | grep -q idle || { cat "$work/slurm/slurmctld.log" "$work/slurm/slurmd.log"; return 1; }
}

stop_test_slurm() {
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
